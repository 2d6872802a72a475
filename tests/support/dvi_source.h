// Makes bytes the DVI file of an in-process test (unit tests only: this
// uses the library).
#pragma once

#include <string>

// The bytes become the DVI file, read from their start.
void attach_dvi_bytes(const std::string& bytes);

// The bytes become the packet that the DVI readers take their bytes from.
// The text must outlive the reading.
void use_packet(const std::string& bytes);

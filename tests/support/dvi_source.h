// Makes bytes the DVI file of an in-process test (unit tests only: this
// uses the library).
#pragma once

#include <string>
#include <vector>

// The bytes become the DVI file, read from their start.
void attach_dvi_bytes(const std::string& bytes);

// The bytes become the packet that the DVI readers take their bytes from.
// The text must outlive the reading.
void use_packet(const std::string& bytes);

// Reads the preamble and walks the pages as the section scan does, scanning
// nothing: returns the positions in the file (1-based) of the pages that
// would be output, and checks the walk's positions against the file's.
std::vector<int> walk_pages(const std::vector<long>& bop_positions = {});

// Reading the words of a command line and the numbers in option values and
// configuration lines.
#pragma once

#include <string>
#include <vector>

// The words of a command line (or of the options prompt's answer).
using Words = std::vector<std::string>;

// Reads a decimal number as "%ld" does: blanks, an optional sign, at least
// one digit; values beyond the 32-bit range are clamped. Advances p past it.
bool read_decimal(const char*& p, long* value);

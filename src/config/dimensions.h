// Lengths with TeX units ("8.5in", "210mm", ...) read into scaled points
// with exact integer arithmetic.
#pragma once

// Reads two lengths ("8.5in,11in", "8.5in 11in") into first and second.
void parse_dimension(const char* text, int* first, int* second);

// One length; advances the position past it.
int parse_length(const char*& position);

// A decimal number; 10 with a warning when there is no digit.
int read_unsigned(const char*& position);

// a + b/c units of d scaled points each, the remaining fraction rounded.
int scale_length(int a, int b, int c, int d);

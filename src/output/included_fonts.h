// The fonts that an included PostScript figure uses, found from its
// comments before any output.
#pragma once

// Called by the pre-scan for the file named by a figure special's psfile
// keyword.
void scan_included_fonts(const char* name);

// Tells the figures of the section being written which downloaded font
// stands for each font size they use (after the section's downloads).
void store_included_fonts();

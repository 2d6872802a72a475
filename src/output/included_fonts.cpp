#include "output/included_fonts.h"

// Figures' fonts are not scanned yet: a figure is included as it stands.
void scan_included_fonts(const char*) {}

// No figure's fonts are scanned yet, so no section has any to tell.
void store_included_fonts() {}

// Reading past a page that is not output.
#pragma once

struct Run;

// Called after a page's bop parameters; returns after its eop. Writes
// nothing, but defines the fonts that the page defines and lets
// special_at_scan and the page hooks of the special families (colour) see the
// page.
void skip_page(Run& run);

// Handles command c as a scan that keeps no positions does: parameter bytes
// are dropped, specials go to special_at_scan (with page_is_output),
// fonts are defined, commands that cannot be in a page are fatal. False
// at eop.
bool pass_command(Run& run, int c, bool page_is_output);

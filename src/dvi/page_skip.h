// Reading past a page that is not output.
#pragma once

// Called after a page's bop parameters; returns after its eop. Writes
// nothing, but defines the fonts that the page defines and lets the special
// pre-scan and the colour bookkeeping see the page.
void skip_page();

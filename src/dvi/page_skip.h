// Reading past a page that is not output.
#pragma once

// Called after a page's bop parameters; returns after its eop. Writes
// nothing, but defines the fonts that the page defines.
void skip_page();

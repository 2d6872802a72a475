/*
 * Holds the one Run of the program and names bound to each of its parts; start_fresh_run assigns
 * it a new Run.
 */
#include "dvi/run_state.h"

Run the_run;

RunFacts& facts = the_run.facts;
ConfigPart& config = the_run.config;
FontPart& fonts = the_run.fonts;
OutputPart& output = the_run.output;
SpecialPart& specials = the_run.specials;
PagePart& pages = the_run.pages;

void start_fresh_run()
{
    the_run = Run{};
}

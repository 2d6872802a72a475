// Everything that lives for one conversion, in one object made fresh per
// conversion: a new run is a new Run, so that nothing of the run before
// can be left behind. Each part is declared on its own floor and holds
// that floor's state structs under the names the code uses.
#pragma once

#include "base/settings.h"
#include "config/config_part.h"
#include "dvi/page_part.h"
#include "fonts/font_part.h"
#include "output/output_part.h"
#include "specials/special_part.h"

struct Run {
    RunFacts facts;
    ConfigPart config;
    FontPart fonts;
    OutputPart output;
    SpecialPart specials;
    PagePart pages;
};

// What the special families reach of a run.
constexpr SpecialContext special_context(Run& run)
{
    return {run.specials, run.output, run.config, run.facts, settings};
}

// What the configuration files fill of a run.
inline ConfigTarget config_target(Run& run)
{
    return {settings, run.config, run.fonts};
}

// The run in progress. Code reaches it through its parts (config, fonts,
// output, specials, pages, facts); the page interpreter names it directly,
// so that its loop over the page's bytes reaches the state at a fixed place.
extern Run the_run;

// What the special families reach of the run in progress, made once: the
// passes over pages hand it at every special and page.
inline const SpecialContext the_run_specials = special_context(the_run);

// Makes every part of the run fresh: a new conversion starts here.
void start_fresh_run();

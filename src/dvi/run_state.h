// Everything that lives for one conversion, in one object made fresh per
// conversion: a new run is a new Run, so that nothing of the run before
// can be left behind. Each part is declared on its own floor and holds
// that floor's state structs under the names the code uses.
#pragma once

#include "base/settings.h"
#include "config/config_part.h"
#include "dvi/page_part.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_part.h"
#include "output/output_part.h"
#include "specials/special_part.h"

struct Run {
    Run()
    {
        fonts.config = &config;
        fonts.dvi_input = &dvi_input;
    }
    // The parts point at each other: a run is never copied.
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    RunFacts facts;
    DviInput dvi_input;
    ConfigPart config;
    FontPart fonts;
    OutputPart output;
    SpecialPart specials;
    PagePart pages;
};

// What the special families reach of a run.
constexpr SpecialContext special_context(Run& run)
{
    return {run.specials, run.output, run.config, run.fonts, run.facts, run.dvi_input, settings};
}

// What the configuration files fill of a run.
inline ConfigTarget config_target(Run& run)
{
    return {settings, run.config, run.fonts, run.output, run.facts, run.dvi_input};
}

// The parts of a run below the specials, handed together.
inline RunParts run_parts(Run& run)
{
    return {run.facts, run.config, run.fonts, run.output, run.dvi_input};
}

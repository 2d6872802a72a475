// What the configuration of one run fills: the configuration files' state,
// the paper definitions, the resident-font map and the path search. One
// part of the run state (dvi/run_state.h), made fresh with it.
#pragma once

#include "config/config_state.h"
#include "config/path_search.h"
#include "config/resident_fonts.h"
#include "output/paper.h"

struct ConfigPart {
    ConfigState config_state;
    PaperList paper_list;
    ResidentFonts resident_fonts;
    PathSearch path_search;
};

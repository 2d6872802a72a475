// The specials of one run: the dispatcher's facts and each family's state
// (colour, tpic, point-and-line). One part of the run
// state (dvi/run_state.h), made fresh with it.
#pragma once

#include "specials/color.h"
#include "specials/ky_special.h"
#include "specials/special_kit.h"
#include "specials/tpic.h"

struct SpecialPart {
    SpecialState specials;
    ColorState color_state;
    TpicState tpic;
    KyState ky;
};

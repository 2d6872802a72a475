// The call of @start that opens a section, as the section output writes it.
#pragma once

#include "driver/settings.h"
#include "output/primitives.h"

// Paper size, magnification, resolutions and the DVI file's name (a
// parenthesised token).
inline void write_start(const char* name_token)
{
    num_out(settings.paper_width);
    num_out(settings.paper_height);
    num_out(settings.mag);
    num_out(settings.h_dpi);
    num_out(settings.v_dpi);
    cmd_out(name_token);
    cmd_out("@start");
}

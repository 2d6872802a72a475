// The call of @start that opens a section, as the section output writes it,
// and the head and end of a document of one section around it.
#pragma once

#include <functional>

#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "output/document.h"
#include "output/primitives.h"

// Paper size, magnification, resolutions and the DVI file's name (a
// parenthesised token).
inline void write_start(const char* name_token)
{
    num_out(facts.paper_width);
    num_out(facts.paper_height);
    num_out(dvi_input.mag);
    num_out(settings.h_dpi);
    num_out(settings.v_dpi);
    cmd_out(name_token);
    cmd_out("@start");
}

// After the prologue: @start inside TeXDict, followed there by what
// `downloads` writes (the section's fonts), then the setup.
inline void write_section_head(const char* name_token, const std::function<void()>& downloads = {})
{
    cmd_out("TeXDict");
    cmd_out("begin");
    write_start(name_token);
    if (downloads)
        downloads();
    cmd_out("end");
    emit_setup();
}

// After the last page: the trailer, and the output finished.
inline void write_section_trailer()
{
    new_line();
    out_line("%%Trailer");
    cmd_out("end");
    finish_output();
}

// The section head that calls @start, and a whole one-page section, as the
// section output writes them.
#pragma once

#include <functional>

#include "driver/settings.h"
#include "output/document.h"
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

// A document of one section of one page as the section output writes it:
// the section head with the font downloads, the setup, the page and the
// trailer. The settings name the output.
inline void write_one_page(const std::function<void()>& downloads, const std::function<void()>& page)
{
    open_output(0);
    cmd_out("TeXDict");
    cmd_out("begin");
    write_start("(page.dvi)");
    downloads();
    cmd_out("end");
    emit_setup();
    page_begin();
    page();
    page_end();
    new_line();
    out_line("%%Trailer");
    cmd_out("end");
    finish_output();
}

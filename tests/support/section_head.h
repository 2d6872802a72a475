// The call of @start that opens a section, as the section output writes it,
// and the head and end of a document of one section around it.
#pragma once

#include <functional>

#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "output/document.h"
#include "output/primitives.h"
#include "support/test_run.h"

// Paper size, magnification, resolutions and the DVI file's name (a
// parenthesised token).
inline void write_start(const char* name_token)
{
    num_out(test_run.output.output_state, test_run.facts.paper_width);
    num_out(test_run.output.output_state, test_run.facts.paper_height);
    num_out(test_run.output.output_state, test_run.dvi_input.mag);
    num_out(test_run.output.output_state, settings.h_dpi);
    num_out(test_run.output.output_state, settings.v_dpi);
    cmd_out(test_run.output.output_state, name_token);
    cmd_out(test_run.output.output_state, "@start");
}

// After the prologue: @start inside TeXDict, followed there by what
// `downloads` writes (the section's fonts), then the setup.
inline void write_section_head(const char* name_token, const std::function<void()>& downloads = {})
{
    cmd_out(test_run.output.output_state, "TeXDict");
    cmd_out(test_run.output.output_state, "begin");
    write_start(name_token);
    if (downloads)
        downloads();
    cmd_out(test_run.output.output_state, "end");
    emit_setup(run_parts(test_run));
}

// After the last page: the trailer, and the output finished.
inline void write_section_trailer()
{
    new_line(test_run.output.output_state);
    out_line(test_run.output.output_state, "%%Trailer");
    cmd_out(test_run.output.output_state, "end");
    finish_output(run_parts(test_run));
}

// The shape of the PostScript file around the pages: the document header
// comments and prologue files, the setup, the page brackets and the trailer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "output/headers.h"

struct RunParts;

struct DocumentState {
    // Facts about the whole document that the run settles after the
    // section scan: the pages to be output (times the copy counts) and whether
    // one output file holds several sections.
    long total_pages = 0;
    bool multiple_sections = false;
    int page_sequence = 0;        // pages begun in the run, over every output file
    bool setup_done = false;      // the setup block of this output file is written
    const char* epsf_box = nullptr;   // bounding box text of encapsulated output
    // Measures the single page of encapsulated output when the output is
    // opened: its box as "llx lly urx ury", or none. Set by the run.
    std::function<const char*()> measure_page_box;
    // PostScript names of the resident fonts the document uses, in order of
    // first use, for "%%DocumentFonts:".
    std::vector<HeaderRecord*> document_fonts;
    // The words of the command line, the invocation name first.
    std::vector<std::string> command_line;
};


// Opens the output and writes everything up to and including the prologue
// files; pages is the number of pages this file holds (0: the whole
// document).
void open_output(const RunParts& run, int pages);

// The setup block (once per output file) and the section's "TeXDict begin"
// with its paper code and page-device commands.
void emit_setup(const RunParts& run);

void page_begin(const RunParts& run);
void page_end(const RunParts& run);

// Writes the trailer lines, reports a failed write and closes the output;
// nothing when no output is open.
void finish_output(const RunParts& run);

// Lists a resident font for "%%DocumentFonts:" unless it is listed already.
void add_document_font(const RunParts& run, const char* ps_name);

/*
 * Sets up the settings for, and writes, an output file of one section with one page through the
 * document code. prepare_page_output has to run first, because write_one_page opens the output
 * under the name it sets and finds headers through its path.
 */
#include "support/page_writer.h"

#include <fstream>

#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "base/string_pool.h"
#include "output/document.h"
#include "support/section_head.h"
#include "support/test_run.h"

void prepare_page_output(const std::filesystem::path& dir)
{
    settings.quiet = true;
    test_run.dvi_input.mag = 1000;
    settings.input_name = new_string("page.dvi");
    test_run.facts.output_name = new_string((dir / "page.ps").string());
    // The test directory is first in the header path, so the box font header written next is found
    // there.
    settings.header_path = new_string(dir.string() + ";c:\\tarvo\\data\\quill");
    std::ofstream(dir / "testfont.pro") << box_font_header;
}

void write_one_page(const std::function<void()>& downloads, const std::function<void()>& content)
{
    // The calls follow the file's own order: open, section head with the downloads, page, trailer;
    // content draws between page_begin and page_end.
    open_output(run_parts(test_run), 0);
    write_section_head("(page.dvi)", downloads);
    page_begin(run_parts(test_run));
    content();
    page_end(run_parts(test_run));
    write_section_trailer();
}

const char* const box_font_header = R"(TeXDict begin
/TestFont 8 dict dup begin
/FontType 3 def /FontMatrix [1 0 0 1 0 0] def /FontBBox [0 -3 3 0] def
/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for
/BuildChar { exch pop 64 sub 0 0 -3 3 0 setcachedevice 0 -3 3 3 rectfill } def
end definefont pop
/Fa { /TestFont findfont setfont } def
end
)";

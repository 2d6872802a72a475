// Copying files into the output: an included figure (structuring comments
// around it, comment removal, "%%BeginBinary:" and "%%BeginData:" sections,
// MS-DOS EPS and font files, pictures that are not PostScript), and a
// header, measured against the printer memory and then sent.
#include <cstdint>

#include "base/settings.h"
#include "fuzz/fuzz_fixture.h"
#include "fuzz/fuzz_targets.h"
#include "output/file_copy.h"
#include "output/headers.h"
#include "output/output_part.h"
#include "support/test_run.h"

namespace {

// The option byte: bit 1 removes comments (-K), bit 2 leaves out the
// structuring comments (-N); bit 4 names a figure with a backquote, or
// sends a header as a font's program.
uint8_t take_options(const uint8_t*& data, size_t& size)
{
    if (!size)
        return 0;
    --size;
    const uint8_t options = *data++;
    settings.remove_comments = options & 1;
    settings.no_comments = options & 2;
    return options;
}

} // namespace

void fuzz_figure(const uint8_t* data, size_t size)
{
    fresh_fuzz_run();
    const bool backquote = take_options(data, size) & 4;
    write_input("fuzz.eps", data, size);
    until_run_ends([&] { copy_figure_file(run_parts(test_run), "fuzz.eps", backquote); });
}

void fuzz_header(const uint8_t* data, size_t size)
{
    fresh_fuzz_run();
    const bool font = take_options(data, size) & 4;
    write_input("fuzz.pro", data, size);
    until_run_ends([&] {
        // Listed after a header of the fixture, the way the configuration
        // lists its own before the program adds more: adding it measures
        // both.
        add_header(run_parts(test_run), "head.pro");
        test_run.output.header_list.state = HeaderListState::ready;
        if (font)
            add_font_download(run_parts(test_run), "fuzz.pro", "FuzzFont");
        else
            add_header(run_parts(test_run), "fuzz.pro");
        send_headers(run_parts(test_run));
    });
}

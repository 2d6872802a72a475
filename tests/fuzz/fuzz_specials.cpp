// Special texts through the dispatch of the program this is linked with
// (standard or alternative), and the picture decoders.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "dvi/run_state.h"
#include "dvifile/dvi_input.h"
#include "fuzz/fuzz_fixture.h"
#include "fuzz/fuzz_targets.h"
#include "output/headers.h"
#include "output/primitives.h"
#include "specials/literal_ps.h"
#include "specials/pictures.h"
#include "specials/specials.h"
#include "output/output_part.h"
#include "support/test_run.h"

namespace {

// The pieces of the input between zero bytes (a special's text ends at its
// first zero byte for every handler anyway).
std::vector<std::string> pieces_of(const uint8_t* data, size_t size)
{
    std::vector<std::string> pieces;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0;;) {
        const size_t end = std::min(input.find('\0', start), input.size());
        pieces.emplace_back(input.substr(start, end - start));
        if (end == input.size())
            return pieces;
        start = end + 1;
    }
}

// Reads a special of this text through the DVI byte readers, as if it stood
// in the DVI file.
template <class Read>
void as_special(const std::string& text, Read read)
{
    auto* start = reinterpret_cast<const unsigned char*>(text.data());
    test_run.dvi_input.packet_pos = start;
    test_run.dvi_input.packet_end = start + text.size();
    read(static_cast<int32_t>(text.size()));
    test_run.dvi_input.packet_pos = test_run.dvi_input.packet_end = nullptr;
}

} // namespace

void fuzz_special(const uint8_t* data, size_t size)
{
    fresh_fuzz_run();
    const std::vector<std::string> pieces = pieces_of(data, size);
    until_run_ends([&] {
        for (const std::string& text : pieces)
            as_special(text, [](int32_t length) { special_at_scan(special_context(test_run), length, true); });
        add_requested_prologues(test_run);
        send_headers(run_parts(test_run));
        emit_header_specials(special_context(test_run));
        test_run.output.positions.cur_h = 300;
        test_run.output.positions.cur_v = 600;
        for (const std::string& text : pieces)
            as_special(text, [](int32_t length) { special_at_output(special_context(test_run), length); });
    });
}

void fuzz_picture(const uint8_t* data, size_t size)
{
    fresh_fuzz_run();
    write_input("fuzz.pic", data, size);
    until_run_ends([] { include_graph(special_context(test_run), "fuzz.pic", 0, 0); });
    end_fuzz_run();
}

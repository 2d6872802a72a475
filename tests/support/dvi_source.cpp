/*
 * Feeds DVI bytes to the run's input for tests, either as a temporary file attached as the DVI
 * file or as the in-memory packet the byte readers consume. It also walks a file's pages as page
 * selection does and returns the numbers of the selected pages.
 */
#include "support/dvi_source.h"

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "dvi/page_skip.h"
#include "dvi/page_walk.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"
#include "dvifile/preamble.h"
#include "support/test_run.h"

void attach_dvi_bytes(const std::string& bytes)
{
    // The ASSERT returns from this void function if no temporary file can be made. The rewind
    // makes reading start at the first byte.
    FILE* fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::rewind(fp);
    auto file = std::make_unique<File>();
    file->fp = fp;
    attach_dvi_file(test_run.dvi_input, std::move(file));
}

// Only pointers are kept, so bytes must outlive every read of the packet.
void use_packet(const std::string& bytes)
{
    auto* start = reinterpret_cast<const unsigned char*>(bytes.data());
    test_run.dvi_input.packet_pos = start;
    test_run.dvi_input.packet_end = start + bytes.size();
}

std::vector<int> walk_pages(const std::vector<long>& bop_positions)
{
    std::vector<int> pages;
    PageWalk& walk = test_run.dvi_input.walk;
    read_dvi_preamble(test_run.dvi_input, test_run.facts);
    walk_to_first_page(test_run, walk);
    dvi_seek(test_run.dvi_input, walk.bop_position);
    // The first signed quad read at the bop position becomes the page number; the rest of the bop
    // is then skipped.
    test_run.dvi_input.cur_page_number = dvi_signed_quad(test_run.dvi_input);
    dvi_skip(test_run.dvi_input, bop_rest_bytes);
    while (settings.max_pages > 0) {
        // An empty list skips the check. page_count counts from 1, and at() throws when there are
        // more pages than positions.
        if (!bop_positions.empty()) {
            EXPECT_EQ(walk.bop_position, bop_positions.at(walk.page_count - 1));
        }
        // max_pages drops only for selected pages; the walk stops when it reaches 0 or no next bop
        // is read.
        if (page_is_selected(test_run, test_run.dvi_input.cur_page_number)) {
            pages.push_back(walk.page_count);
            settings.max_pages -= 1;
        }
        skip_page(test_run);
        count_handled_page(test_run, walk, settings.max_pages);
        if (!read_next_bop(test_run, walk))
            break;
    }
    return pages;
}

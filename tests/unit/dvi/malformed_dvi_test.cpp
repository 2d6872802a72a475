/*
 * Runs a sample DVI document through the page walk after cutting it short or changing random
 * bytes, and checks that every run either succeeds or ends with one of the walk's own fatal
 * messages. sample_pages writes the pages without a postamble, so its position marks where the
 * postamble starts; sample_document adds it. expect_clean_end starts a fresh run, removes warnings
 * about specials from the error text, and matches what remains against the known messages.
 */
#include <random>
#include <set>
#include <string>

#include "base/settings.h"
#include "support/dvi_source.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"
#include "support/test_run.h"

namespace {

// Two pages with every kind of command, fonts defined between and on pages;
// the postamble is left to the caller.
DviWriter sample_pages()
{
    DviWriter dvi;
    dvi.preamble().fnt_def(0, "cmr10", 655360).special("papersize=a4");
    dvi.bop(1).fnt(0).set("Hello").push().right(-30000).down(400000, 4).set_rule(1000, 50000).pop();
    dvi.w(2000).x(-3000).y(70000).z(-1).w0().x0().y0().z0().put(200).put_rule(5, 5).eop();
    // Font 300 needs more than one byte and is defined between pages; font 7 is defined inside
    // page 2.
    dvi.nop().fnt_def(300, "cmbx10", 786432, 655360, 0x1234, "fonts/");
    dvi.bop(2).fnt(300).set(128).special("color push Red", 2).fnt_def(7, "cmtt10", 655360).fnt(7);
    dvi.put(65).special(std::string(300, 'x')).eop();
    return dvi;
}

std::string sample_document()
{
    return sample_pages().postamble().bytes();
}

const std::set<std::string> walk_messages = {
    "! unexpected eof on DVI file",
    "! Bad DVI file: first byte not preamble",
    "! Bad DVI file: id byte not 2",
    "! Bad DVI file: num, den and magnification must be positive",
    "! Bad DVI file: expected bop",
    "! End of document before first specified page",
    "! out of string space",
};

// Skipped pages hand their specials to the glyph-marking pass, which warns about
// texts that the corruption made wrong.
const char* const special_warnings[] = {
    "quill: special of length ",
    "quill: color special without a color\n",
    "quill: expected number!  returning 10\n",
    "quill: expected units!  assuming inches.\n",
    "You've mistakenly made a global color change ",
    "on page ",
};

// A line, newline included, is dropped when it begins with any listed prefix (rfind at position 0
// tests only the start); a last line without a newline is kept whole.
std::string without_special_warnings(const std::string& err)
{
    std::string rest;
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        // Stepping past the newline keeps it with the line; when no newline is left, the rest of
        // the text is one line.
        end = end == std::string::npos ? err.size() : end + 1;
        std::string line = err.substr(start, end - start);
        bool warning = false;
        for (const char* w : special_warnings)
            warning = warning || line.rfind(w, 0) == 0;
        if (!warning)
            rest += line;
        start = end;
    }
    return rest;
}

// Runs the walk: either it succeeds or it ends with one of the walk's
// fatal messages, and nothing else is written but warnings about specials.
void expect_clean_end(const std::string& bytes, const std::string& label)
{
    fresh_test_run("quill");
    settings.quiet = true;
    attach_dvi_bytes(bytes);
    Outcome out = capture([] { walk_pages(); });
    out.err = without_special_warnings(out.err);
    if (out.exit_code == 0) {
        EXPECT_EQ(out.err, "") << label;
        return;
    }
    ASSERT_EQ(out.exit_code, 1) << label;
    const std::string prefix = "quill: ";
    ASSERT_EQ(out.err.substr(0, prefix.size()), prefix) << label;
    // Removes the prefix and the final newline, so "quill: ! synch\n" becomes "! synch".
    std::string message = out.err.substr(prefix.size(), out.err.size() - prefix.size() - 1);
    // The unexpected-command message ends with the command byte, so it is matched by its prefix
    // only.
    bool known = walk_messages.count(message) ||
                 message.rfind("! DVI file contains unexpected command (", 0) == 0;
    EXPECT_TRUE(known) << label << ": " << out.err;
}

} // namespace

TEST(MalformedDvi, SampleIsWellFormed)
{
    fresh_test_run("quill");
    settings.quiet = true;
    attach_dvi_bytes(sample_document());
    EXPECT_EQ(walk_pages(), (std::vector<int>{1, 2}));
}

// A file cut anywhere before the postamble ends with the eof message.
TEST(MalformedDvi, TruncatedAnywhere)
{
    std::string doc = sample_document();
    // Cuts up to and including this offset lose the postamble, and the walk runs out of bytes
    // while looking for a bop or the postamble; longer cuts keep every page, so the walk succeeds.
    size_t post = static_cast<size_t>(sample_pages().position());
    for (size_t cut = 0; cut < doc.size(); ++cut) {
        fresh_test_run("quill");
        settings.quiet = true;
        attach_dvi_bytes(doc.substr(0, cut));
        Outcome out = capture([] { walk_pages(); });
        if (cut <= post)
            EXPECT_EQ(out.err, "quill: ! unexpected eof on DVI file\n") << cut;
        else
            EXPECT_EQ(out.exit_code, 0) << cut;
    }
}

TEST(MalformedDvi, CorruptedBytes)
{
    std::string doc = sample_document();
    // The fixed seed makes the trials repeatable; each trial writes one to three random bytes, and
    // a byte may be given its old value.
    std::mt19937 random(4711);
    for (int trial = 0; trial < 3000; ++trial) {
        std::string bytes = doc;
        int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<char>(random() & 0xff);
        expect_clean_end(bytes, "trial " + std::to_string(trial));
    }
}

// Damaged documents through the whole program: whatever bytes a page
// holds, the run ends normally or with a fatal message, and the output
// written so far is finished properly. Forwards and backwards (-r), where
// pages are reached through their back pointers.
#include <random>
#include <string>
#include <vector>

#include "support/document_pages.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"
#include "support/run_results.h"
#include "support/scoped.h"

namespace {

constexpr int32_t pt = 65536;
constexpr int32_t inch = 4736286;

DviWriter sample_writer()
{
    DviWriter dvi;
    dvi.preamble().fnt_def(0, "sample", 10 * pt);
    dvi.bop(1).fnt(0).push().right(inch).down(inch).set("ABC").right(pt).set("DEF").pop();
    dvi.down(30 * pt).set_rule(2 * pt, 50 * pt).put_rule(pt, pt).w(3 * pt).x(-pt).y(2 * pt).z(-pt);
    dvi.w0().x0().y0().z0().put('E').special("ps: 0 pop").eop();
    dvi.nop().fnt_def(300, "sample", 12 * pt, 10 * pt);
    dvi.bop(2).fnt(300).set("FED").special("color push Red").set_rule(pt, pt).special("color pop").eop();
    dvi.bop(3).fnt(0).push().push().set('A').pop().pop().set('B').eop();
    return dvi.postamble();
}

std::string sample_document()
{
    return sample_writer().bytes();
}

} // namespace

class MalformedPages : public QuillTest {
protected:
    DocumentFiles files;
    ScopedDirectory here{files.dir.path};
    ScopedEnv pks{"TEXPKS", files.dir.path.c_str()};
    ScopedEnv tfms{"TEXFONTS", files.dir.path.c_str()};
    ScopedEnv texconfig{"TEXCONFIG", files.dir.path.c_str()};   // the built-in configuration

    void SetUp() override
    {
        QuillTest::SetUp();
        files.write_font("sample", 300, sample_characters(300));
        files.write_font("sample", 360, sample_characters(360));
    }

    // The run ends normally or with one fatal message, and its output ends
    // as every finished output does.
    void expect_clean_end(const std::string& bytes, const std::vector<std::string>& options, const std::string& label)
    {
        files.dir.write("doc.dvi", bytes);
        std::filesystem::remove(files.dir.path / "doc.ps");
        std::vector<std::string> words = options;
        words.insert(words.begin(), "-q");
        words.push_back("doc");
        ::testing::internal::CaptureStdout();
        Outcome o = run_words(words);
        ::testing::internal::GetCapturedStdout();
        ::expect_clean_end(o, files.dir.path / "doc.ps", label);
    }
};

TEST_F(MalformedPages, SampleIsWellFormed)
{
    Outcome o = run_words({"-q", "doc"});   // no file yet
    EXPECT_EQ(o.exit_code, 1);
    files.dir.write("doc.dvi", sample_document());
    o = run_words({"-q", "doc"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
}

// TeX defines a font on the page that first uses it; a number above 255
// is found there too, in both passes, also inside a section's later page
// and backwards.
TEST_F(MalformedPages, FontNumbersAbove255DefinedOnTheirPage)
{
    DviWriter dvi;
    dvi.preamble();
    dvi.bop(1).fnt_def(300, "sample", 10 * pt).fnt(300).set("AB").eop();
    dvi.bop(2).fnt_def(70000, "sample", 12 * pt, 10 * pt).fnt(70000).set('C').fnt(300).set('D').eop();
    files.dir.write("doc.dvi", dvi.postamble().bytes());
    for (const std::vector<std::string>& words : {std::vector<std::string>{"-q", "doc"},
                                                  std::vector<std::string>{"-q", "-r", "doc"},
                                                  std::vector<std::string>{"-q", "-a", "doc"}}) {
        Outcome o = run_words(words);
        EXPECT_EQ(o.exit_code, 0) << words[1] << o.err;
        EXPECT_EQ(o.err, "") << words[1];
        std::string ps = read_file(files.dir.path / "doc.ps");
        EXPECT_NE(ps.find("/Fb"), std::string::npos) << words[1] << ": both fonts downloaded";
    }
}

TEST_F(MalformedPages, CorruptedBytesEndCleanly)
{
    const std::string doc = sample_document();
    std::mt19937 random(1729);
    for (int trial = 0; trial < 300; ++trial) {
        std::string bytes = doc;
        int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<char>(random() & 0xff);
        const std::vector<std::string> options =
            trial % 2 ? std::vector<std::string>{"-r"} : std::vector<std::string>{};
        expect_clean_end(bytes, options, "trial " + std::to_string(trial));
    }
}

TEST_F(MalformedPages, WrongBackPointersEndCleanly)
{
    DviWriter writer = sample_writer();
    const std::string& doc = writer.bytes();
    // The back pointer of the last page: the last four bytes of its bop.
    size_t pointer_at = static_cast<size_t>(writer.bop_positions().back()) + 40;
    size_t last_bop = static_cast<size_t>(writer.bop_positions().back()) - 1;
    for (uint32_t pointer : {0u, 5u, 0xffffffffu, 0x7fffffffu, static_cast<uint32_t>(last_bop)}) {
        std::string bytes = doc;
        for (int i = 0; i < 4; ++i)
            bytes[pointer_at + i] = static_cast<char>(pointer >> (24 - 8 * i));
        expect_clean_end(bytes, {"-r"}, "pointer " + std::to_string(pointer));
    }
}

// Backwards, a page that is passed over (page 2 under -A) leads on through
// its own back pointer: one that does not point to an earlier page must end
// the run instead of going round in circles.
TEST_F(MalformedPages, BackPointersMustLeadBackwards)
{
    DviWriter writer = sample_writer();
    const std::vector<long>& bops = writer.bop_positions();
    size_t pointer_at = static_cast<size_t>(bops[1]) + 40;
    for (long target : {bops[1] - 1, bops[2] - 1}) {
        std::string bytes = writer.bytes();
        for (int i = 0; i < 4; ++i)
            bytes[pointer_at + i] = static_cast<char>(static_cast<uint32_t>(target) >> (24 - 8 * i));
        files.dir.write("doc.dvi", bytes);
        Outcome o = run_words({"-q", "-r", "-A", "doc"});
        EXPECT_EQ(o.exit_code, 1) << target;
        EXPECT_EQ(o.err, "quill: ! Bad DVI file: expected bop\n") << target;
        std::string ps = read_file(files.dir.path / "doc.ps");
        EXPECT_EQ(ps.substr(ps.size() - 6), "%%EOF\n");
        // Forwards the back pointers are not used.
        EXPECT_EQ(run_words({"-q", "-A", "doc"}).exit_code, 0) << target;
    }
}

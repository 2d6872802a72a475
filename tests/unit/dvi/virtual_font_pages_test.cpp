// Documents set in virtual fonts read from VF files, through the whole
// program: the sections list the real fonts that packets use (with and
// without -a), a local font shared with the document, the first local font
// in effect at every packet, nesting up to nine deep, virtual fonts that
// refer to themselves, faults inside packets and damaged VF files. Each
// run ends normally or with its fatal message and a finished output.
#include <random>
#include <string>
#include <vector>

#include "dvi/sectioning.h"
#include "fonts/font_desc.h"
#include "support/document_pages.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"
#include "support/run_results.h"
#include "support/scoped.h"
#include "support/tfm_writer.h"
#include "support/vf_writer.h"
#include "fonts/font_part.h"
#include "dvi/page_part.h"
#include "support/test_run.h"

namespace {

constexpr int32_t pt = 65536;

// A virtual font over f (first, numbered 9) and g (numbered 5), both at the
// virtual font's size, with these packets, each 0.5 wide.
VfWriter over_f_and_g(const std::vector<std::pair<int, std::string>>& packets)
{
    VfWriter vf;
    vf.font_def({.number = 9, .name = "f"}).font_def({.number = 5, .name = "g"});
    for (const auto& [code, commands] : packets)
        vf.character({.code = code, .tfm_width = fix_word(0.5), .commands = commands});
    return vf;
}

// One page: font 0 is f, font 1 the virtual font v; the body follows.
std::string document(const std::string& body, const std::string& virtual_name = "v")
{
    DviWriter dvi;
    dvi.preamble().bop(1).fnt_def(0, "f", 10 * pt).fnt_def(1, virtual_name, 10 * pt).raw(body).eop();
    return dvi.postamble().bytes();
}

// "name:codes" of every font of every section.
std::string section_fonts()
{
    std::string text;
    for (const Section* s : test_run.pages.sectioning.sections)
        for (const SectionFont* f = s->fonts; f; f = f->next)
            text += std::string(text.empty() ? "" : " ") + f->font->name + ":" + codes_of(*f);
    return text;
}

int descriptors_named(const char* name)
{
    int n = 0;
    for (const FontDesc* f = test_run.fonts.font_tables.font_list; f; f = f->next)
        n += std::string(f->name) == name;
    return n;
}

class VirtualFontPages : public QuillTest {
protected:
    DocumentFiles files;
    ScopedDirectory here{files.dir.path};
    ScopedEnv pks{"TEXPKS", files.dir.path.c_str()};
    ScopedEnv tfms{"TEXFONTS", files.dir.path.c_str()};
    ScopedEnv vfs{"VFFONTS", files.dir.path.c_str()};

    void SetUp() override
    {
        QuillTest::SetUp();
        files.write_font("f", 300, letters());
        files.write_font("g", 300, letters());
    }

    void write_vf(const std::string& name, const VfWriter& vf) const { files.dir.write(name + ".vf", vf.bytes()); }

    // Runs quill quietly on doc.dvi holding these bytes, with the options.
    Outcome convert(const std::string& dvi, std::vector<std::string> options = {})
    {
        files.dir.write("doc.dvi", dvi);
        std::filesystem::remove(files.dir.path / "doc.ps");
        options.insert(options.begin(), "-q");
        options.push_back("doc");
        ::testing::internal::CaptureStdout();
        Outcome o = run_words(options);
        stdout_text = ::testing::internal::GetCapturedStdout();
        return o;
    }

    void expect_clean_end(const Outcome& o, const std::string& label) const
    {
        ::expect_clean_end(o, files.dir.path / "doc.ps", label);
    }

    std::string stdout_text;
};

} // namespace

// The characters that packets set are charged to their own fonts, which are
// downloaded; the virtual font is not. With -a only those glyphs are
// stored.
TEST_F(VirtualFontPages, SectionsHoldTheRealFonts)
{
    write_vf("v", over_f_and_g({{'x', DviWriter().set('a').fnt(5).set('c').bytes()},
                                {'y', DviWriter().push().set('b').pop().right(3 << 20).set('d').bytes()},
                                {'z', "q"}}));
    const std::string dvi = document(DviWriter().fnt(1).set("xyx").fnt(0).set('e').bytes());
    for (bool conserve : {false, true}) {
        SCOPED_TRACE(conserve ? "-a" : "without -a");
        Outcome o = convert(dvi, conserve ? std::vector<std::string>{"-a"} : std::vector<std::string>{});
        ASSERT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(section_fonts(), "g:c f:abde");
        EXPECT_EQ(font_named("v")->load_state, load_virtual);
        EXPECT_EQ(stored(*font_named("f")), conserve ? "abde" : "abcdefghijklmnopqrstuvwxyz");
        EXPECT_EQ(stored(*font_named("g")), conserve ? "c" : "abcdefghijklmnopqrstuvwxyz");
    }
}

// A local font at the size the document uses is the document's font:
// one descriptor, one download with the characters of both.
TEST_F(VirtualFontPages, LocalFontSharedWithTheDocument)
{
    write_vf("v", over_f_and_g({{'x', "a"}}));
    Outcome o = convert(document(DviWriter().fnt(0).set('b').fnt(1).set('x').bytes()));
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(descriptors_named("f"), 1);
    EXPECT_EQ(section_fonts(), "f:ab");

    // At another size it is a font of its own.
    VfWriter vf;
    vf.font_def({.number = 0, .name = "f", .scaled_size = fix_word(1.2)}).character({.code = 'x', .commands = "a"});
    write_vf("v", vf);
    files.write_font("f", 360, letters());
    o = convert(document(DviWriter().fnt(0).set('b').fnt(1).set('x').bytes()));
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(descriptors_named("f"), 2);
    EXPECT_EQ(section_fonts(), "f:a f:b");
}

// Every packet starts with the first local font, whatever the one before
// selected and whatever the first one's number.
TEST_F(VirtualFontPages, FirstLocalFontAtEveryPacket)
{
    write_vf("v", over_f_and_g({{'x', DviWriter().fnt(5).set('c').bytes()}, {'y', "b"}}));
    for (const char* option : {"-a0", "-a"}) {
        Outcome o = convert(document(DviWriter().fnt(1).set("xyxy").bytes()), {option});
        ASSERT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(section_fonts(), "g:c f:b") << option;
    }
}

// A character that the VF file does not define has no packet: setting it
// ends the run before any output, in the section scan or (with -a) already in
// the glyph-marking pass.
TEST_F(VirtualFontPages, CharactersWithoutPackets)
{
    write_vf("v", over_f_and_g({{'x', "a"}}));
    const std::string dvi = document(DviWriter().fnt(1).set("xy").bytes());
    Outcome o = convert(dvi);
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! a non-existent virtual character is being used; check vf/tfm files\n");
    EXPECT_FALSE(std::filesystem::exists(files.dir.path / "doc.ps"));
    o = convert(dvi, {"-a"});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! a non-existent virtual char is being used; check vf/tfm files\n");
}

// Virtual fonts over virtual fonts: nine deep is the limit.
TEST_F(VirtualFontPages, NineDeep)
{
    // v1 over v2 over ... over vn over f: 'x' is 'x' of the next font, and
    // of the last 'a' of f.
    auto chain = [&](int n) {
        for (int i = 1; i <= n; ++i) {
            VfWriter vf;
            vf.font_def({.number = 0, .name = i < n ? "v" + std::to_string(i + 1) : "f"});
            vf.character({.code = 'x', .tfm_width = fix_word(0.5), .commands = i < n ? "x" : "a"});
            write_vf("v" + std::to_string(i), vf);
        }
        return document(DviWriter().fnt(1).set("xx").bytes(), "v1");
    };
    for (const char* option : {"-a0", "-a"}) {
        SCOPED_TRACE(option);
        Outcome o = convert(chain(9), {option});
        ASSERT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(section_fonts(), "f:a");
        EXPECT_EQ(descriptors_named("v9"), 1);
        o = convert(chain(10), {option});
        EXPECT_EQ(o.exit_code, 1);
        EXPECT_EQ(o.err, "quill: ! virtual recursion stack overflow\n");
    }
}

// What the virtual characters of one page run is bounded: 4 MiB of
// packets, counted in every pass. Four levels of fonts whose characters
// each set a hundred of the next level's would otherwise draw 10^8 glyphs
// from a few hundred bytes.
TEST_F(VirtualFontPages, FanOutIsBounded)
{
    const std::string too_much =
        "quill: ! virtual fonts draw too much on one page (more than 4194304 bytes of character packets)\n";
    // A packet of 32768 nops, set 128 times: exactly the bound.
    VfWriter nops;
    nops.font_def({.number = 0, .name = "f"});
    nops.character({.code = 'n', .tfm_width = fix_word(0.5), .commands = std::string(32768, '\x8a')});
    write_vf("v", nops);
    // For the box of -E.
    files.dir.write("v.tfm", TfmWriter().character('n', fix_word(0.5)).bytes());
    files.dir.write("f.tfm", TfmWriter().character('a', fix_word(0.5)).bytes());
    auto nops_then_a = [](int n) { return document(DviWriter().fnt(1).set(std::string(n, 'n')).fnt(0).set('a').bytes()); };
    for (const char* option : {"-a0", "-a", "-E"}) {
        SCOPED_TRACE(option);
        Outcome o = convert(nops_then_a(128), {option});
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(section_fonts(), "f:a");
        o = convert(nops_then_a(129), {option});
        EXPECT_EQ(o.exit_code, 1);
        EXPECT_EQ(o.err, too_much);
        expect_clean_end(o, option);
    }
    // The bound is per page: the same on each of two pages is fine.
    DviWriter two;
    two.preamble();
    two.bop(1).fnt_def(1, "v", 10 * pt).fnt(1).set(std::string(128, 'n')).eop();
    two.bop(2).fnt(1).set(std::string(128, 'n')).eop();
    Outcome o = convert(two.postamble().bytes());
    EXPECT_EQ(o.exit_code, 0) << o.err;

    // v1 over v2 over v3 over v4 over f: each character sets 100 of the
    // next level's.
    for (int level = 1; level <= 4; ++level) {
        VfWriter vf;
        vf.font_def({.number = 0, .name = level < 4 ? "v" + std::to_string(level + 1) : "f"});
        vf.character({.code = 'x', .tfm_width = fix_word(0.5), .commands = std::string(100, level < 4 ? 'x' : 'a')});
        write_vf("v" + std::to_string(level), vf);
    }
    for (const char* option : {"-a0", "-a"}) {
        SCOPED_TRACE(option);
        o = convert(document(DviWriter().fnt(1).set('x').bytes(), "v1"), {option});
        EXPECT_EQ(o.exit_code, 1);
        EXPECT_EQ(o.err, too_much);
        expect_clean_end(o, option);
        // The scan before any output finds it.
        EXPECT_FALSE(std::filesystem::exists(files.dir.path / "doc.ps"));
    }
}

// Virtual fonts whose packets lead back to themselves, at the same size or
// growing, directly or through another: the nesting limit ends the run.
TEST_F(VirtualFontPages, LoopsEndAtTheNestingLimit)
{
    struct Loop {
        const char* what;
        std::vector<std::pair<std::string, VfFontDef>> fonts;   // each VF file and its one local font
    };
    const std::vector<Loop> loops = {
        {"itself", {{"v", {.name = "v"}}}},
        {"itself, twice the size each time", {{"v", {.name = "v", .scaled_size = 2 << 20}}}},
        {"itself, half the size each time", {{"v", {.name = "v", .scaled_size = 1 << 19}}}},
        {"through another", {{"v", {.name = "w"}}, {"w", {.name = "v"}}}},
        {"through another of another size", {{"v", {.name = "w", .scaled_size = 3 << 20}}, {"w", {.name = "v"}}}},
    };
    for (const Loop& loop : loops)
        for (const char* option : {"-a0", "-a"}) {
            SCOPED_TRACE(std::string(loop.what) + " " + option);
            for (const auto& [name, local] : loop.fonts) {
                VfWriter vf;
                vf.font_def(local).character({.code = 'x', .tfm_width = fix_word(0.5), .commands = "x"});
                write_vf(name, vf);
            }
            Outcome o = convert(document(DviWriter().fnt(1).set('x').bytes()), {option});
            EXPECT_EQ(o.exit_code, 1);
            EXPECT_EQ(o.err, "quill: ! virtual recursion stack overflow\n");
        }
}

// Faults inside packets are found by the scans before any output, or by
// the page interpreter, which finishes the output.
TEST_F(VirtualFontPages, FaultsInPackets)
{
    struct Case {
        const char* what;
        std::string packet;
        const char* err;
        const char* out = "";
    };
    const std::string pushes(99, '\x8d');
    const std::vector<Case> cases = {
        {"bop", "\x8b", "quill: ! DVI file contains unexpected command (139)\n"},
        {"pre", "\xf7", "quill: ! DVI file contains unexpected command (247)\n"},
        {"set2", DviWriter().raw({129, 1, 0}).bytes(), "quill: ! DVI file contains unexpected command (129)\n"},
        {"an undefined local font", DviWriter().fnt(7).set('a').bytes(), "quill: ! no font selected\n",
         "Font number 7 not found\n"},
        {"a document font number", DviWriter().fnt(0).set('a').bytes(), "quill: ! no font selected\n",
         "Font number 0 not found\n"},
        {"a movement cut short", "a\x8f", "quill: ! unexpected end of virtual packet\n"},
        {"a rule cut short", DviWriter().raw({132, 0, 1}).bytes(), "quill: ! unexpected end of virtual packet\n"},
        {"a pop without push", "a\x8e", "quill: ! More pops than pushes\n"},
        {"99 pushes", pushes + "a", "quill: ! Out of stack space\n"},
    };
    for (const Case& c : cases)
        for (const char* option : {"-a0", "-a"}) {
            SCOPED_TRACE(std::string(c.what) + " " + option);
            write_vf("v", over_f_and_g({{'x', c.packet}}));
            Outcome o = convert(document(DviWriter().fnt(1).set('x').bytes()), {option});
            EXPECT_EQ(o.exit_code, 1);
            EXPECT_EQ(o.err, c.err);
            // The glyph-marking pass (-a) ends the run with its own message alone.
            EXPECT_EQ(stdout_text, std::string(option) == "-a" ? "" : c.out);
            expect_clean_end(o, c.what);
        }

    // One push fewer is within the limit. A packet that ends before its
    // pops are done leaves its pushes on the stack: the page may go on.
    write_vf("v", over_f_and_g({{'x', std::string(98, '\x8d') + "a" + std::string(98, '\x8e')}, {'y', "\x8d\x8d" "b"}}));
    Outcome o = convert(document(DviWriter().fnt(1).set("xy").bytes()));
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(section_fonts(), "f:ab");
}

// Other damage: definitions and specials read past the packet's end.
TEST_F(VirtualFontPages, DamagedCommandsEndCleanly)
{
    const std::vector<std::string> packets = {
        "\xf3\x07",                               // fnt_def cut short
        DviWriter().raw({243, 7, 0, 0, 0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 0, 3, 'a'}).bytes(),
        "\xef\x50" "ab",                          // special longer than the packet
        "\xf0\x00",                               // xxx2 cut short
        "\xf2\x7f\xff\xff\xff",                   // xxx4 of 2^31 - 1 bytes
        "\xeb",                                   // fnt1 without number
        "\xee\xff\xff\xff\xff",                   // fnt4 -1
    };
    for (const std::string& packet : packets)
        for (const char* option : {"-a0", "-a"}) {
            write_vf("v", over_f_and_g({{'x', packet}, {'y', "a"}}));
            Outcome o = convert(document(DviWriter().fnt(1).set("xy").special("ps: 1 pop").bytes()), {option});
            expect_clean_end(o, "packet of " + std::to_string(packet.size()) + " bytes " + option);
        }
}

TEST_F(VirtualFontPages, CorruptedFilesEndCleanly)
{
    VfWriter vf = over_f_and_g({{'x', DviWriter().set('a').fnt(5).set('c').right(-(1 << 19)).bytes()},
                                {'y', DviWriter().push().down(-(1 << 20)).set_rule(1 << 18, 1 << 19).pop().bytes()},
                                {'z', DviWriter().special("ps: 0 pop").put('b').w(1 << 18).w0().bytes()}});
    vf.character({.code = 'L', .tfm_width = fix_word(1), .commands = std::string(300, '\x8a') + "d"});
    const std::string good = vf.bytes();
    const std::string dvi = document(DviWriter().fnt(1).set("xyzL").fnt(0).set('a').bytes());
    write_vf("v", vf);
    Outcome o = convert(dvi);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(section_fonts(), "g:c f:abd");

    std::mt19937 random(1729);
    for (int trial = 0; trial < 300; ++trial) {
        std::string bytes = good;
        int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<char>(random() & 0xff);
        files.dir.write("v.vf", bytes);
        o = convert(dvi, trial % 2 ? std::vector<std::string>{"-a"} : std::vector<std::string>{});
        expect_clean_end(o, "trial " + std::to_string(trial));
    }
}

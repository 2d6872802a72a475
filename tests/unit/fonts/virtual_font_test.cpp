// Reading VF files: the local fonts in file order (shared with the
// document's descriptors), the packets with their widths, the search along
// the area or the VF path, the checksum and design-size warnings, the
// packet storage, and every malformed file ending with its message.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/string_pool.h"
#include "fonts/raster_pool.h"
#include "base/scaling.h"
#include "fonts/virtual_font.h"
#include "support/dvi_writer.h"
#include "support/pk_fonts.h"
#include "support/tfm_writer.h"
#include "support/vf_writer.h"
#include "fonts/font_part.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

namespace {

constexpr int32_t ten_points = 10 << 16;   // the test fonts' size in DVI units

class VirtualFont : public PkFontTest {
protected:
    void SetUp() override
    {
        PkFontTest::SetUp();
        settings.vf_path = new_string(dir.path.string());
    }

    // load_virtual_font of a 10pt font named v, with "v.vf" holding vf.
    Outcome load(const VfWriter& vf, FontDesc** loaded = nullptr, int32_t checksum = 0)
    {
        dir.write("v.vf", vf.bytes());
        FontDesc* f = font("v", 300, checksum);
        if (loaded)
            *loaded = f;
        Outcome o = capture([f] { EXPECT_EQ(load_virtual_font(test_run.fonts, *f), 1); });
        return o;
    }

    static std::string packet_of(const CharDesc& c)
    {
        return std::string(reinterpret_cast<const char*>(c.packet), c.packet_length);
    }
};

// A stored packet: the length in two bytes, then the commands.
std::string stored(const std::string& commands)
{
    return std::string{static_cast<char>(commands.size() >> 8), static_cast<char>(commands.size() & 255)} + commands;
}

std::vector<int32_t> local_numbers(const FontDesc& f)
{
    std::vector<int32_t> numbers;
    for (const FontMapEntry* e = f.local_fonts; e; e = e->next)
        numbers.push_back(e->number);
    return numbers;
}

const FontMapEntry* local(const FontDesc& f, int index)
{
    const FontMapEntry* e = f.local_fonts;
    while (index-- > 0)
        e = e->next;
    return e;
}

} // namespace

TEST_F(VirtualFont, ReadsLocalFontsAndPackets)
{
    // The document already uses cmr at 10pt.
    FontDesc* cmr = font("cmr", 300, 11);
    VfWriter vf;
    vf.font_def({.number = 9, .name = "cmr", .checksum = 77})
        .font_def({.number = 0, .name = "cmr", .scaled_size = 2 << 20})
        .font_def({.number = 300, .name = "other", .scaled_size = 1 << 19, .design_size = 5 << 20, .bytes = 2})
        .font_def({.number = -5, .name = "far", .area = "fonts/", .bytes = 4});
    const std::string a = DviWriter().set('A').right(1 << 20).bytes();
    vf.character({.code = 'a', .tfm_width = fix_word(0.5), .commands = a})
        .character({.code = 200, .tfm_width = fix_word(0.25), .commands = "xy", .form = VfForm::long_form})
        .character({.code = 'z', .tfm_width = fix_word(1)});
    FontDesc* v = nullptr;
    dir.write("v.vf", vf.bytes());
    v = font("v");
    // What the font held before is forgotten.
    v->chars['q'] = {123, nullptr, 4, static_cast<uint8_t>(char_exists | char_prev_page), 0};
    Outcome o = capture([v] { EXPECT_EQ(load_virtual_font(test_run.fonts, *v), 1); });
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(v->load_state, load_virtual);

    // The local fonts in file order; numbers of any size.
    EXPECT_EQ(local_numbers(*v), (std::vector<int32_t>{9, 0, 300, -5}));
    EXPECT_EQ(local(*v, 0)->font, cmr) << "the document's descriptor is shared";
    EXPECT_EQ(cmr->checksum, 77) << "and takes the local definition's checksum";
    const FontDesc* big = local(*v, 1)->font;
    EXPECT_NE(big, cmr);
    EXPECT_STREQ(big->name, "cmr");
    EXPECT_EQ(big->scaled_size, 2 * ten_points);
    EXPECT_EQ(big->design_size, ten_points);
    EXPECT_EQ(big->dpi, 600);
    const FontDesc* other = local(*v, 2)->font;
    EXPECT_EQ(other->scaled_size, ten_points / 2);
    EXPECT_EQ(other->design_size, ten_points / 2);
    EXPECT_STREQ(local(*v, 3)->font->area, "fonts/");
    EXPECT_EQ(test_run.fonts.font_tables.font_list, local(*v, 3)->font) << "new descriptors go to the head of the list";
    // Local numbers are not the document's.
    EXPECT_EQ(test_run.fonts.font_tables.dvi_fonts, nullptr);
    for (FontDesc* f : test_run.fonts.font_tables.fast_fonts)
        EXPECT_EQ(f, nullptr);

    // Widths are fix_words of the font's size; the pixels round half away
    // from zero (one pixel per point here).
    const CharDesc& ca = v->chars['a'];
    EXPECT_EQ(ca.flags, char_exists);
    EXPECT_EQ(ca.tfm_width, ten_points / 2);
    EXPECT_EQ(ca.pixel_width, 5);
    EXPECT_EQ(packet_of(ca), stored(a));
    const CharDesc& c200 = v->chars[200];
    EXPECT_EQ(c200.tfm_width, ten_points / 4);
    EXPECT_EQ(c200.pixel_width, 3) << "2.5 pixels";
    EXPECT_EQ(packet_of(c200), stored("xy"));
    EXPECT_EQ(packet_of(v->chars['z']), stored("")) << "an empty packet is a packet";
    EXPECT_EQ(v->chars['z'].flags, char_exists);
    // Characters without packet are all zero.
    for (int code : {0, int{'b'}, int{'q'}, 255}) {
        const CharDesc& c = v->chars[code];
        EXPECT_EQ(c.tfm_width, 0) << code;
        EXPECT_EQ(c.packet, nullptr) << code;
        EXPECT_EQ(c.packet_length, 0u) << code;
        EXPECT_EQ(c.pixel_width, 0) << code;
        EXPECT_EQ(c.flags, 0) << code;
    }
}

TEST_F(VirtualFont, NoFileLeavesTheFontAlone)
{
    FontDesc* f = font("v");
    f->chars['a'] = {5, nullptr, 1, char_exists, 0};
    Outcome o = capture([f] { EXPECT_EQ(load_virtual_font(test_run.fonts, *f), 0); });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "") << "a missing VF file is not reported";
    EXPECT_EQ(f->load_state, load_defined);
    EXPECT_EQ(f->chars['a'].tfm_width, 5);
    EXPECT_EQ(f->chars['a'].flags, char_exists);
}

// A font with an area is looked for there only, one without along the VF
// path only.
TEST_F(VirtualFont, AreaOrPath)
{
    std::filesystem::create_directory(dir.path / "sub");
    VfWriter in_path;
    in_path.character({.code = 'p'});
    VfWriter in_area;
    in_area.character({.code = 'a'});
    dir.write("v.vf", in_path.bytes());
    dir.write("sub/v.vf", in_area.bytes());

    FontDesc* from_path = font("v");
    FontDesc* from_area = font("v", 300, 0, (dir.path / "sub").c_str());
    ASSERT_EQ(load_virtual_font(test_run.fonts, *from_path), 1);
    ASSERT_EQ(load_virtual_font(test_run.fonts, *from_area), 1);
    EXPECT_TRUE(from_path->chars['p'].packet);
    EXPECT_TRUE(from_area->chars['a'].packet);
    EXPECT_FALSE(from_area->chars['p'].packet);

    settings.vf_path = new_string((dir.path / "sub").string());
    FontDesc* elsewhere = font("v", 300, 0, (dir.path / "nowhere").c_str());
    EXPECT_EQ(load_virtual_font(test_run.fonts, *elsewhere), 0);
    FontDesc* w = font("w");
    EXPECT_EQ(load_virtual_font(test_run.fonts, *w), 0);
}

// Checksums are compared when both are known; the design size may be off
// by 2 DVI units, not by 3.
TEST_F(VirtualFont, ChecksumAndDesignSizeWarnings)
{
    struct Case {
        uint32_t vf_checksum;
        int32_t font_checksum;
        int32_t design_off;   // DVI units
        const char* err;
    };
    const std::string checksum = "quill: Checksum mismatch in font v.vf\n";
    const std::string design = "quill: Design size mismatch in font v.vf\n";
    const std::vector<Case> cases = {
        {0, 0, 0, ""},
        {0, 5, 0, ""},
        {5, 0, 0, ""},
        {5, 5, 0, ""},
        {0xfffffffb, -5, 0, ""},
        {5, 6, 0, "quill: Checksum mismatch in font v.vf\n"},
        {0, 0, 2, ""},
        {0, 0, -2, ""},
        {0, 0, 3, "quill: Design size mismatch in font v.vf\n"},
        {0, 0, -3, "quill: Design size mismatch in font v.vf\n"},
        {5, 6, 3, "quill: Checksum mismatch in font v.vf\nquill: Design size mismatch in font v.vf\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        VfWriter vf;
        vf.checksum = c.vf_checksum;
        // alpha is 1/16: 16 fix_word units to the DVI unit.
        vf.design_size = (ten_points + c.design_off) * 16;
        vf.character({.code = 'a', .commands = "b"});
        FontDesc* v = nullptr;
        Outcome o = load(vf, &v, c.font_checksum);
        EXPECT_EQ(o.exit_code, 0);
        EXPECT_EQ(o.err, c.err) << c.vf_checksum << " " << c.font_checksum << " " << c.design_off;
        EXPECT_EQ(v->load_state, load_virtual);
    }
}

// The long form holds a packet of up to 65533 bytes, whose length and the
// two bytes that store it fit 16 bits.
TEST_F(VirtualFont, LongestPacket)
{
    std::string commands(65533, '\x8a');   // nops
    commands.back() = 'X';
    VfWriter vf;
    vf.character({.code = 'a', .commands = "a"})
        .character({.code = 'L', .tfm_width = fix_word(2), .commands = commands})
        .character({.code = 'b', .commands = "b"});
    FontDesc* v = nullptr;
    Outcome o = load(vf, &v);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(VfWriter::form_of({.commands = commands}), VfForm::long_form);
    EXPECT_EQ(packet_of(v->chars['L']), stored(commands));
    EXPECT_EQ(v->chars['L'].tfm_width, 2 * ten_points);
    EXPECT_EQ(packet_of(v->chars['a']), stored("a"));
    EXPECT_EQ(packet_of(v->chars['b']), stored("b"));
}

TEST_F(VirtualFont, MalformedFiles)
{
    struct Case {
        const char* what;
        std::function<void(VfWriter&)> make;
        const char* reason;
    };
    const VfChar good{.code = 'a', .tfm_width = fix_word(0.5), .commands = "A"};
    const std::vector<Case> cases = {
        {"not a VF file", [](VfWriter& vf) { vf.pre = 246; }, "expected pre"},
        {"the id of a PK file", [](VfWriter& vf) { vf.id = 89; }, "wrong id byte"},
        {"no characters", [](VfWriter& vf) { vf.font_def({.name = "f"}); }, "unexpected command in preamble"},
        {"empty", [](VfWriter&) {}, "unexpected command in preamble"},
        {"post_post among the definitions",
         [](VfWriter& vf) { vf.font_def({.name = "f"}).raw("\xf9"); }, "unexpected command in preamble"},
        {"pre among the definitions", [](VfWriter& vf) { vf.raw("\xf7"); }, "unexpected command in preamble"},
        {"a definition after the packets",
         [&](VfWriter& vf) { vf.character(good).font_def({.name = "f"}); }, "missing postamble"},
        {"post_post after the packets", [&](VfWriter& vf) { vf.character(good).raw("\xf9"); }, "missing postamble"},
        {"255 after the packets", [&](VfWriter& vf) { vf.character(good).raw("\xff"); }, "missing postamble"},
        {"no post", [&](VfWriter& vf) { vf.character(good).post = false; }, "unexpected eof"},
        {"a packet longer than the file",
         [&](VfWriter& vf) {
             vf.character({.code = 'a', .commands = "A", .written_length = 200});
         },
         "unexpected eof"},
        {"a long packet longer than the file",
         [&](VfWriter& vf) {
             vf.character({.code = 'a', .commands = "A", .form = VfForm::long_form, .written_length = 60000});
         },
         "unexpected eof"},
        {"a negative length",
         [](VfWriter& vf) { vf.character({.code = 'a', .written_length = -1}).character({.code = 'b'}); },
         "negative length packet"},
        {"the most negative length",
         [](VfWriter& vf) { vf.character({.code = 'a', .written_length = INT32_MIN}); }, "negative length packet"},
        {"65534 bytes",
         [](VfWriter& vf) { vf.character({.code = 'a', .form = VfForm::long_form, .written_length = 65534}); },
         "packet too long"},
        {"a huge length",
         [](VfWriter& vf) { vf.character({.code = 'a', .written_length = INT32_MAX}); }, "packet too long"},
        {"code 256", [](VfWriter& vf) { vf.character({.code = 256, .commands = "A"}); }, "character code out of range"},
        {"code -1", [](VfWriter& vf) { vf.character({.code = -1, .commands = "A"}); }, "character code out of range"},
    };
    for (const Case& c : cases) {
        SetUp();
        VfWriter vf;
        c.make(vf);
        Outcome o = load(vf);
        EXPECT_EQ(o.exit_code, 1) << c.what;
        EXPECT_EQ(o.err, std::string("quill: ! Bad VF file v.vf: ") + c.reason + "\n") << c.what;
    }
}

// Definitions with numbers of 1 to 4 bytes, short and long packets: cut
// anywhere before post, the file ends too early.
TEST_F(VirtualFont, CutShortAnywhere)
{
    VfWriter vf;
    vf.font_def({.number = 1, .name = "cmr", .area = "a/"})
        .font_def({.number = 70000, .name = "cmbx", .bytes = 3})
        .font_def({.number = -1, .name = "x", .bytes = 4});
    vf.character({.code = 'a', .tfm_width = fix_word(0.5), .commands = DviWriter().set('A').right(-3).bytes()})
        .character({.code = 'b', .tfm_width = fix_word(0.25), .commands = std::string(300, '\x8a')})
        .character({.code = 'c', .commands = "C", .form = VfForm::long_form})
        .character({.code = 'd'});
    const std::string whole = vf.bytes();
    Outcome o = load(vf);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const size_t post = whole.find_last_not_of('\xf8') + 1;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SetUp();
        VfWriter cut_short = vf;
        cut_short.cut_at = cut;
        o = load(cut_short);
        if (cut <= post) {
            EXPECT_EQ(o.exit_code, 1) << "cut at " << cut;
            EXPECT_EQ(o.err, "quill: ! Bad VF file v.vf: unexpected eof\n") << "cut at " << cut;
        } else {
            EXPECT_EQ(o.exit_code, 0) << "cut at " << cut << ": only the padding after post is missing";
        }
    }
}

// Packets are cut from chunks of 8192 bytes; one over 240 bytes that does
// not fit what is left of the chunk gets storage of its own, and the rest
// of the chunk is given up.
TEST_F(VirtualFont, PacketStorage)
{
    VfWriter vf;
    auto packet = [&](int code, size_t length) {
        vf.character({.code = code, .commands = std::string(length, '\x8a')});
    };
    packet('a', 8000);   // 8002 bytes stored: of its own
    packet('b', 10);     // a new chunk
    packet('c', 300);    // after b in the chunk
    packet('d', 7900);   // more than left: of its own, the chunk given up
    packet('e', 10);     // a new chunk
    packet('f', 10);
    dir.write("v.vf", vf.bytes());
    FontDesc* v = font("v");
    Outcome o = capture([v] {
        settings.debug_flags = debug_memory;
        load_virtual_font(test_run.fonts, *v);
        settings.debug_flags = 0;
    });
    ASSERT_EQ(o.exit_code, 0) << o.err;
    auto at = [&](int code) { return v->chars[code].packet; };
    EXPECT_EQ(at('c'), at('b') + 12);
    EXPECT_EQ(at('f'), at('e') + 12);
    EXPECT_EQ(test_run.fonts.raster_pool.left, raster_chunk_size - 24);
    // Each request that the current chunk cannot hold is traced, the
    // allocations too.
    EXPECT_EQ(o.err,
              "Allocating new raster memory (8002 req, 0 left)\nAlloc 8002\n"
              "Allocating new raster memory (12 req, 0 left)\nAlloc 8192\n"
              "Allocating new raster memory (7902 req, 7878 left)\nAlloc 7902\n"
              "Allocating new raster memory (12 req, 0 left)\nAlloc 8192\n");
}

TEST_F(VirtualFont, DebugLine)
{
    settings.debug_flags = debug_fonts;
    VfWriter vf;
    vf.character({.code = 'a'});
    Outcome o = load(vf);
    EXPECT_EQ(o.err, "Loading virtual font v.vf at 10.0pt\n");
}

TEST_F(VirtualFont, StringSpace)
{
    VfWriter vf;
    vf.font_def({.name = "longname"}).character({.code = 'a'});
    dir.write("v.vf", vf.bytes());
    FontDesc* v = font("v");
    storage.string_pool.next_string = storage.string_pool.limit - 5;
    Outcome o = capture([v] { load_virtual_font(test_run.fonts, *v); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! out of string space\n");
}

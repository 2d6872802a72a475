// Loading PK fonts: the search over neighbouring and last-resort
// resolutions on real directories, the three packet forms, the flags and
// widths the loader sets, its warnings, and every malformed file ending the
// run with the PK error message.
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/scaling.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "dvifile/dvi_input.h"
#include "fonts/glyph_packet.h"
#include "fonts/glyph_unpack.h"
#include "fonts/pk_font.h"
#include "fonts/raster_pool.h"
#include "support/pk_fonts.h"
#include "support/scoped.h"
#include "support/tfm_writer.h"
#include "fonts/font_part.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

namespace {

class PkLoad : public PkFontTest {};

// The resolutions the PK search tried, in order, from its debug trace.
std::vector<int> tried_resolutions(const std::string& err)
{
    // Keeps, in order of appearance, the number after the last dot of each trace line that begins
    // with the search prefix. A line naming cmr.301pk gives 301, as stoi stops at the p.
    std::vector<int> tried;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        // rfind starting at position 0 can match only at the very start, so this is a prefix test
        // that skips every other trace and message line.
        if (line.rfind("pksearch: Trying to open ", 0) != 0)
            continue;
        size_t dot = line.rfind('.');
        tried.push_back(std::stoi(line.substr(dot + 1)));
    }
    return tried;
}

// The lines of the error stream that are messages, not traces.
std::string messages(const std::string& err)
{
    // Only lines beginning with the program's prefix are kept, each with the newline that getline
    // removed put back, so the result compares directly with expected strings built of whole
    // lines.
    std::string kept;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("quill: ", 0) == 0)
            kept += line + "\n";
    return kept;
}

Glyph letter()
{
    // Five columns by seven rows. The tests compare it picture for picture with the raster the
    // loader stores.
    return Glyph({".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"});
}

// A font of a few characters in every packet form.
PkWriter sample_font()
{
    // A takes the writer's default form, which its expected 5-byte header shows to be the short
    // one. B, C and D cover the extended and long forms and an empty 0 x 0 glyph, and the special
    // between B and C must be passed over without effect.
    PkWriter pk;
    pk.character({.code = 'A', .glyph = letter(), .hoff = 0, .voff = 6, .tfm_width = fix_word(0.6), .dx = 6});
    pk.character({.code = 'B', .glyph = Glyph(20, 3, true), .hoff = -1, .voff = 2, .tfm_width = fix_word(2), .dx = 20,
                  .form = PkForm::extended});
    pk.special("between packets");
    pk.character({.code = 'C', .glyph = Glyph({"#.#.#", ".#.#."}), .hoff = 2, .voff = 1,
                  .tfm_width = fix_word(0.5), .dx = 5, .form = PkForm::long_form});
    pk.character({.code = 'D', .glyph = Glyph(0, 0), .tfm_width = fix_word(0.3), .dx = 3});
    return pk;
}

} // namespace

TEST_F(PkLoad, SearchOrderOverResolutions)
{
    // The log of the fonts not found goes to the current directory: the
    // test's own, not the build directory.
    ScopedDirectory here(dir.path);
    // The neighbours are tried alternately above and below the requested dpi. In these cases that
    // is ±1 at 300 to 360 dpi and ±2 at 590 to 700. When all of them fail, the requested dpi is
    // tried once more unless no_font_making is set. The last-resort sizes come after that, the
    // nearest smaller ones first in descending order, then the larger.
    const struct {
        const char* what;
        std::vector<int> files;
        int dpi;
        std::vector<int> last_resort;
        bool no_font_making;
        std::vector<int> tried;
        int loaded_dpi;       // 0: not found
        std::string messages;
    } cases[] = {
        {"301 finds 300 through -1", {300}, 301, {}, false, {301, 302, 300}, 301, ""},
        {"+1 before -1", {300, 302}, 301, {}, false, {301, 302}, 301, ""},
        {"600 reaches -2", {598}, 600, {}, false, {600, 601, 599, 602, 598}, 600, ""},
        {"nothing found: one more try after making the font", {597}, 600, {}, false,
         {600, 601, 599, 602, 598, 600}, 0, "quill: Font cmr.600pk not found, characters will be left blank.\n"},
        {"-M: no try after making the font", {}, 300, {}, true, {300, 301, 299}, 0,
         "quill: Font cmr.300pk not found, characters will be left blank.\n"},
        {"last resort: smaller sizes first", {300, 600}, 590, {300, 600}, false,
         {590, 591, 589, 592, 588, 590, 300}, 300,
         "quill: Font cmr.300pk at 590 dpi not found; scaling 300 instead.\n"
         "quill: Such scaling will generate extremely poor output.\n"},
        {"last resort: then larger ones", {600}, 590, {300, 600}, false, {590, 591, 589, 592, 588, 590, 300, 600},
         600,
         "quill: Font cmr.600pk at 590 dpi not found; scaling 600 instead.\n"
         "quill: Such scaling will generate extremely poor output.\n"},
        {"last resort: nearest smaller first", {1200}, 700, {300, 600, 1200}, false,
         {700, 701, 699, 702, 698, 700, 600, 300, 1200}, 1200,
         "quill: Font cmr.1200pk at 700 dpi not found; scaling 1200 instead.\n"
         "quill: Such scaling will generate extremely poor output.\n"},
        {"last resort: nothing found", {}, 360, {300}, false, {360, 361, 359, 360, 300}, 0,
         "quill: Font cmr.360pk not found, characters will be left blank.\n"},
    };
    for (const auto& c : cases) {
        // SetUp is called by hand for each case, since all the cases run inside one TEST_F.
        SetUp();
        for (int dpi : c.files)
            write_pk("cmr", dpi, sample_font());
        write_tfm("cmr");
        // debug_paths makes the search write the "Trying to open" lines that tried_resolutions
        // reads from the error stream.
        settings.debug_flags = debug_paths;
        settings.no_font_making = c.no_font_making;
        // A non-empty last-resort list is closed with 32000 before it is copied into the settings
        // array. An empty one copies nothing.
        std::vector<int> sizes = c.last_resort;
        if (!sizes.empty())
            sizes.push_back(32000);
        std::copy(sizes.begin(), sizes.end(), settings.last_resort_sizes);
        FontDesc* f = font("cmr", c.dpi);
        Outcome o = load(f);
        EXPECT_EQ(o.exit_code, 0) << c.what << "\n" << o.err;
        EXPECT_EQ(tried_resolutions(o.err), c.tried) << c.what << "\n" << o.err;
        EXPECT_EQ(messages(o.err), c.messages) << c.what;
        // A file found among the neighbours leaves loaded_dpi at the requested dpi, for example
        // 301 although cmr.300pk was read. Only a last-resort size replaces it, and a font never
        // found keeps the requested value.
        EXPECT_EQ(f->loaded_dpi, c.loaded_dpi ? c.loaded_dpi : c.dpi) << c.what;
        // Character A has a packet exactly when some PK file was read. Otherwise it is left blank,
        // as the message says.
        EXPECT_EQ(f->chars['A'].packet != nullptr, c.loaded_dpi != 0) << c.what;
        // load_state reaches load_loaded in every case, whether or not a file was found.
        EXPECT_EQ(f->load_state, load_loaded) << c.what;
    }
}

TEST_F(PkLoad, AFontWithAnAreaIsSearchedThereOnly)
{
    // The area ends in a slash because it is put straight before the file name, as the expected
    // message at the end shows.
    std::string area = (dir.path / "fonts").string() + "/";
    dir.write("fonts/cmr.300pk", sample_font().bytes());
    dir.write("fonts/cmr.tfm", TfmWriter().character('A', fix_word(0.5)).bytes());
    // cmr.301pk on the PK path would match the very first try. The trace going on past 301 to 300
    // shows that the path isn't looked at.
    write_pk("cmr", 301, sample_font());   // on the PK path: not looked at
    settings.debug_flags = debug_paths;
    FontDesc* found = font("cmr", 301, 0, area.c_str());
    Outcome o = load(found);
    EXPECT_EQ(tried_resolutions(o.err), (std::vector<int>{301, 302, 300}));
    EXPECT_EQ(messages(o.err), "");
    EXPECT_NE(found->chars['A'].packet, nullptr);

    // Not found: no font making, and the message names the area.
    FontDesc* missing = font("cmr", 600, 0, area.c_str());
    o = load(missing);
    // Within an area only the neighbours are tried. There is no repeated try at 600 and no last
    // resort.
    EXPECT_EQ(tried_resolutions(o.err), (std::vector<int>{600, 601, 599, 602, 598}));
    EXPECT_EQ(messages(o.err), "quill: Font " + area + "cmr.600pk not found, characters will be left blank.\n");
    EXPECT_EQ(missing->chars['A'].packet, nullptr);
    // The PK file is missing, but cmr.tfm in the area was read, so A keeps a non-zero width.
    EXPECT_NE(missing->chars['A'].tfm_width, 0) << "the TFM widths";
}

TEST_F(PkLoad, ScalingIsExplainedOncePerRun)
{
    // Both fonts fall back to their 300 dpi files through the last-resort list. The warning naming
    // each font appears every time, but the line on poor output appears only with the first font.
    write_pk("cmr", 300, sample_font());
    write_pk("cmbx", 300, sample_font());
    int sizes[] = {300, 32000};
    std::copy(std::begin(sizes), std::end(sizes), settings.last_resort_sizes);
    Outcome first = load(font("cmr", 360));
    Outcome second = load(font("cmbx", 432));
    EXPECT_EQ(messages(first.err), "quill: Font cmr.300pk at 360 dpi not found; scaling 300 instead.\n"
                                   "quill: Such scaling will generate extremely poor output.\n");
    EXPECT_EQ(messages(second.err), "quill: Font cmbx.300pk at 432 dpi not found; scaling 300 instead.\n");
}

TEST_F(PkLoad, PacketFormsAndWhatIsStored)
{
    PkWriter pk = sample_font();
    // E's fixed-point escapement 10 × 65536 + 32768 is 10.5 pixels and F's is −10.5. E's voff of
    // 40000 is expected back as the int16_t value 40000 − 65536 = −25536.
    pk.character({.code = 'E', .glyph = letter(), .hoff = -300, .voff = 40000, .form = PkForm::long_form,
                  .dx_fixed = 10 * 65536 + 32768});
    pk.character({.code = 'F', .glyph = letter(), .form = PkForm::long_form, .dx_fixed = -(10 * 65536 + 32768)});
    // G names no form. The header size expected for it is 9 bytes, the extended form.
    pk.character({.code = 'G', .glyph = Glyph(300, 2, true), .hoff = 4, .voff = -2, .dx = 301});
    write_pk("cmr", 300, pk);
    FontDesc* f = font("cmr");
    // Z is preset with a width, a pixel width of 2 and char_prev_page, as if left from an earlier
    // load. The load must zero the flags and pixel width of codes the file lacks.
    f->chars['Z'] = {1, nullptr, 2, char_prev_page};   // from an earlier life: cleared
    Outcome o = load(f);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");

    // header_size counts the flag byte: 5 for the short form, 9 for the extended and 17 for the
    // long. tfm_width is the fix_word times the 10pt size, so B's 2.0 gives 20 << 16 and C's 0.5
    // gives 5 << 16. Characters written without a TFM width expect 0.
    const struct {
        int code;
        int header_size;   // flag and dimension fields
        Glyph glyph;
        int hoff, voff;
        int32_t tfm_width;
        int pixel_width;
        bool big;
    } cases[] = {
        {'A', 5, letter(), 0, 6, scale_fix_word(fix_word(0.6), 10 << 16), 6, false},
        {'B', 9, Glyph(20, 3, true), -1, 2, 20 << 16, 20, true},
        {'C', 17, Glyph({"#.#.#", ".#.#."}), 2, 1, 5 << 16, 5, true},
        {'D', 5, Glyph(0, 0), 0, 0, scale_fix_word(fix_word(0.3), 10 << 16), 3, false},
        {'E', 17, letter(), -300, static_cast<int16_t>(40000), 0, 11, true},   // 10.5 rounds up
        {'F', 17, letter(), 0, 0, 0, -10, true},                               // -10.5 rounds up too
        {'G', 9, Glyph(300, 2, true), 4, -2, 0, 301, true},                    // too wide for the short form
    };
    for (const auto& c : cases) {
        const CharDesc& cd = f->chars[c.code];
        ASSERT_NE(cd.packet, nullptr) << char(c.code);
        // The header size is decided by the flag byte alone, the first byte of the stored packet.
        EXPECT_EQ(glyph_header_size(cd.packet[0]), c.header_size) << char(c.code);
        GlyphHeader g = glyph_header(cd.packet);
        EXPECT_EQ(g.width, c.glyph.width) << char(c.code);
        EXPECT_EQ(g.height, c.glyph.height) << char(c.code);
        EXPECT_EQ(g.hoff, c.hoff) << char(c.code);
        EXPECT_EQ(g.voff, c.voff) << char(c.code);
        EXPECT_EQ(cd.tfm_width, c.tfm_width) << char(c.code);
        EXPECT_EQ(cd.pixel_width, c.pixel_width) << char(c.code);
        EXPECT_EQ((cd.flags & char_big) != 0, c.big) << char(c.code);
        // The stored raster unpacks to the glyph written.
        std::vector<unsigned char> raster(static_cast<size_t>(g.height) * 2 * ((g.width + 15) / 16) + 1);
        Outcome u = capture([&] {
            // The run data begins g.size bytes into the stored packet and runs to its end. The
            // flag byte is passed along with it, because in PK the flag byte carries the run
            // encoding's parameters.
            unpack_glyph(cd.packet + g.size, static_cast<long>(cd.packet_length) - g.size, raster.data(), g.width,
                         g.height, cd.packet[0]);
        });
        EXPECT_EQ(u.exit_code, 0) << char(c.code) << u.err;
        EXPECT_EQ(glyph_of_raster(raster.data(), g.width, g.height).picture(), c.glyph.picture()) << char(c.code);
    }
    EXPECT_EQ(f->chars['Z'].flags, 0);
    EXPECT_EQ(f->chars['Z'].pixel_width, 0);
    // max_chars is one past the highest code stored, which is G.
    EXPECT_EQ(f->max_chars, 'G' + 1);
    EXPECT_EQ(f->load_state, load_loaded);
}

TEST_F(PkLoad, BigCharacters)
{
    // A short-form character is expected to be char_big only when -U sets disable_string_trick or
    // when the font is scaled from another resolution. The extended and long forms are big in
    // every case here.
    const struct {
        const char* what;
        bool disable_string_trick;
        bool scaled;
        PkForm form;
        int dx;
        bool big;
    } cases[] = {
        {"short form", false, false, PkForm::short_form, 5, false},
        {"extended form", false, false, PkForm::extended, 5, true},
        {"long form", false, false, PkForm::long_form, 5, true},
        {"short form with -U", true, false, PkForm::short_form, 5, true},
        {"short form of a scaled font", false, true, PkForm::short_form, 5, true},
    };
    for (const auto& c : cases) {
        SetUp();
        write_pk("cmr", 300, PkWriter().character({.code = 'x', .glyph = letter(), .dx = c.dx, .form = c.form}));
        settings.disable_string_trick = c.disable_string_trick;
        int sizes[] = {300, 32000};
        std::copy(std::begin(sizes), std::end(sizes), settings.last_resort_sizes);
        // No file exists at 360 dpi, so the 300 entry of the last-resort list supplies a scaled
        // font.
        FontDesc* f = font("cmr", c.scaled ? 360 : 300);
        Outcome o = load(f);
        ASSERT_EQ(o.exit_code, 0) << c.what << o.err;
        EXPECT_EQ((f->chars['x'].flags & char_big) != 0, c.big) << c.what;
    }
}

TEST_F(PkLoad, ZeroEscapementsAreRepaired)
{
    PkWriter pk;
    pk.character({.code = 'a', .glyph = letter(), .tfm_width = fix_word(0.5), .dx = 0});    // 5 pixels
    pk.character({.code = 'b', .glyph = letter(), .tfm_width = 0, .dx = 0});                // stays 0
    pk.character({.code = 'c', .glyph = letter(), .tfm_width = fix_word(0.04), .dx = 0});   // rounds to 0
    pk.character({.code = 'd', .glyph = letter(), .tfm_width = fix_word(0.5), .dx = 3});    // has one
    pk.character({.code = 'e', .glyph = letter(), .tfm_width = fix_word(15), .dx = 0});     // 150 pixels
    write_pk("line", 300, pk);
    write_pk("circle", 300, pk);
    FontDesc* f = font("line");
    Outcome o = load(f);
    // Only a and e are counted. b's width is 0 and c's rounds to 0 pixels, so neither is
    // non-trivial, and d keeps its own escapement of 3.
    EXPECT_EQ(o.err, "quill: Font line at 300 dpi has most likely been made improperly;\n"
                     "quill: 2 characters have 0 escapements but non-trivial TFM widths.\n"
                     "quill: I'm stumbling along as best I can, but I recommend regenerating\n"
                     "quill: these fonts; the problem is probably that they are non-CM fonts\n"
                     "quill: (such as circle10 or line10) created with a MF with the CM base\n"
                     "quill: preloaded .\n");
    const int widths[] = {5, 0, 0, 3, 150};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f->chars['a' + i].pixel_width, widths[i]) << char('a' + i);
    // At 150 pixels, e still fits the small form's byte at this scale.
    EXPECT_EQ(f->chars['e'].flags & char_big, 0);

    // The explanation comes once per run. A width that no longer fits the
    // small form's byte makes the character big.
    test_run.dvi_input.conv = 2.0 / 65536;
    FontDesc* g = font("circle");
    o = load(g);
    // Only the first line, naming circle, appears. The explanation already given for line is not
    // repeated.
    EXPECT_EQ(o.err, "quill: Font circle at 300 dpi has most likely been made improperly;\n");
    EXPECT_EQ(g->chars['e'].pixel_width, 300);
    EXPECT_NE(g->chars['e'].flags & char_big, 0);
    EXPECT_EQ(g->chars['a'].flags & char_big, 0);
}

TEST_F(PkLoad, MarkedFontsStoreOnlyTheCharactersUsed)
{
    PkWriter pk;
    for (int code = 'a'; code <= 'f'; ++code)
        pk.character({.code = code, .glyph = letter(), .tfm_width = fix_word(0.5), .dx = 5});
    write_pk("cmr", 300, pk);
    settings.conserve_memory = true;
    FontDesc* f = font("cmr");
    // With load_glyphs_marked and all flags cleared, b and d are the only characters marked in
    // use, and b also carries char_this_page.
    f->load_state = load_glyphs_marked;
    for (CharDesc& c : f->chars)
        c.flags = 0;
    f->chars['b'].flags = char_exists | char_this_page;
    f->chars['d'].flags = char_exists;
    Outcome o = load(f);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    for (int code = 'a'; code <= 'f'; ++code) {
        bool used = code == 'b' || code == 'd';
        // Packets are stored only for b and d, yet every character gets its pixel width.
        EXPECT_EQ(f->chars[code].packet != nullptr, used) << char(code);
        EXPECT_EQ(f->chars[code].flags & char_exists, used ? char_exists : 0) << char(code);
        EXPECT_EQ(f->chars[code].pixel_width, 5) << "widths of every character " << char(code);
    }
    // max_chars follows the highest code stored, d, not the highest in the file, f.
    EXPECT_EQ(f->max_chars, 'd' + 1);
    // b and d have the same glyph and escapement, so their two equal packets came from one chunk.
    // The pool therefore has twice b's packet length less than a full chunk.
    EXPECT_EQ(test_run.fonts.raster_pool.left, raster_chunk_size - 2 * static_cast<long>(f->chars['b'].packet_length));
    EXPECT_EQ(f->chars['d'].packet, f->chars['b'].packet + f->chars['b'].packet_length)
        << "packets follow each other in the chunk";
}

TEST_F(PkLoad, MaxCharsOfAnEmptyFont)
{
    write_pk("empty", 300, PkWriter());
    FontDesc* f = font("empty");
    EXPECT_EQ(load(f).exit_code, 0);
    // A font without characters still has max_chars 1.
    EXPECT_EQ(f->max_chars, 1);
    EXPECT_EQ(f->load_state, load_loaded);
}

// A glyph of more pixels than any printer images as a character (more than
// 4096 x 4096) is refused as it is loaded: a few bytes of PK may declare
// 65535 x 65535 pixels, half a gigabyte to unpack. The character keeps its
// widths and prints blank; the characters after it load as ever.
TEST_F(PkLoad, GlyphsBeyondAPrinterAreLeftBlank)
{
    // The bound is on the number of pixels. 65535 × 1 is kept, while 4097 × 4096 = 16781312
    // exceeds 4096 × 4096 = 16777216.
    const struct {
        int32_t width, height;
        bool kept;
    } cases[] = {
        {4096, 4096, true}, {4097, 4096, false}, {4096, 4097, false}, {65535, 1, true}, {1, 65535, true},
        {65535, 65535, false},
    };
    for (const auto& c : cases) {
        SetUp();
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        PkWriter pk;
        // Run-length data of one black run: the declared size is what counts.
        pk.character({.code = 'H', .glyph = Glyph(1, 1, true), .tfm_width = fix_word(0.5), .dx = 5,
                      .form = PkForm::extended, .size_written = std::pair{c.width, c.height}});
        pk.character({.code = 'i', .glyph = letter(), .tfm_width = fix_word(0.3), .dx = 3});
        write_pk("huge", 300, pk);
        FontDesc* f = font("huge");
        Outcome o = load(f);
        ASSERT_EQ(o.exit_code, 0) << what << o.err;
        EXPECT_EQ(f->chars['H'].packet != nullptr, c.kept) << what;
        // Character 72 is H. The message names the PK file and the size written in the packet.
        EXPECT_EQ(o.err, c.kept ? ""
                                : "quill: Character 72 of huge.300pk is " + what +
                                      " pixels, more than a printer can image; it will be left blank.\n")
            << what;
        // Refused or not, H keeps its escapement and TFM width, and i after it still loads.
        EXPECT_EQ(f->chars['H'].pixel_width, 5) << what;
        EXPECT_EQ(f->chars['H'].tfm_width, scale_fix_word(fix_word(0.5), 10 << 16)) << what;
        EXPECT_NE(f->chars['i'].packet, nullptr) << what;
        EXPECT_EQ(f->max_chars, 'i' + 1) << what;
    }
}

TEST_F(PkLoad, RasterPoolChunks)
{
    // The numbers trace an 8192-byte chunk, so 8192 − 100 = 8092 is left after the first step.
    // With -Z the limit for taking from the chunk lies between 240 and 241 bytes. At the end, 172
    // bytes with 171 left open a new chunk (8192 − 172 = 8020), whereas 7612 bytes with 7611 left
    // got storage of their own.
    const struct {
        bool compress;
        long n;
        bool own;       // storage of its own
        long left;      // in the chunk afterwards
    } steps[] = {
        {false, 100, false, 8092},   // the first chunk
        {true, 240, false, 7852},    // 240 bytes still come from the chunk with -Z
        {true, 241, true, 7852},     // 241 do not
        {false, 241, false, 7611},   // without -Z they do
        {false, 7612, true, 7611},   // more than is left: its own
        {false, 200, false, 7411},
        {false, 7412, true, 7411},
        {false, 240, false, 7171},
        {false, 7000, false, 171},
        {false, 172, false, 8020},   // a new chunk
    };
    unsigned char* previous_end = nullptr;
    for (const auto& s : steps) {
        settings.compress_fonts = s.compress;
        unsigned char* before = test_run.fonts.raster_pool.next;
        unsigned char* p = take_raster(test_run.fonts, s.n);
        EXPECT_EQ(test_run.fonts.raster_pool.left, s.left) << s.n;
        // Contiguity is checked only for a take from the current chunk after the first step. In
        // the last step left is 8020, not less than 8192 − 172, because the pointer is in a new
        // chunk.
        if (!s.own && previous_end && s.left < raster_chunk_size - s.n) {
            EXPECT_EQ(p, before) << s.n << " comes next in the chunk";
        }
        // Storage of its own must leave the chunk's next pointer where it was.
        if (s.own) {
            EXPECT_EQ(test_run.fonts.raster_pool.next, before) << s.n << " leaves the chunk alone";
        }
        previous_end = test_run.fonts.raster_pool.next;
    }
    // Under -Z a 300-byte request, more than the 240 the chunk serves, is traced along with the
    // chunk's 8020 bytes still left. debug_flags is reset before the output is checked.
    settings.debug_flags = debug_memory;
    settings.compress_fonts = true;
    Outcome o = capture([] { take_raster(test_run.fonts, 300); });
    settings.debug_flags = 0;
    EXPECT_EQ(o.err, "Allocating new raster memory (300 req, 8020 left)\nAlloc 300\n");
}

TEST_F(PkLoad, DesignSizeAndChecksumWarnings)
{
    // 10 << 20 is 10.0 as a fix_word, which has 20 fraction bits. A checksum warning needs both
    // checksums to be non-zero and different. The design size warns only beyond the tolerance,
    // which 10.001 stays within and 10.01 exceeds.
    const struct {
        const char* what;
        int32_t design_size;
        uint32_t pk_checksum;
        int32_t font_checksum;
        std::string err;
    } cases[] = {
        {"agreeing", 10 << 20, 0x1234, 0x1234, ""},
        {"design size within the tolerance", fix_word(10.001), 0, 0, ""},
        {"design size beyond it", fix_word(10.01), 0, 0, "quill: Design size mismatch in font cmr.300pk\n"},
        {"checksums differ", 10 << 20, 0x1234, 0x4321, "quill: Checksum mismatch in font cmr.300pk\n"},
        {"PK checksum 0", 10 << 20, 0, 0x4321, ""},
        {"font checksum 0", 10 << 20, 0x1234, 0, ""},
    };
    for (const auto& c : cases) {
        SetUp();
        PkWriter pk = sample_font();
        pk.design_size = c.design_size;
        pk.checksum = c.pk_checksum;
        write_pk("cmr", 300, pk);
        Outcome o = load(font("cmr", 300, c.font_checksum));
        EXPECT_EQ(o.exit_code, 0) << c.what;
        EXPECT_EQ(o.err, c.err) << c.what;
    }
}

TEST_F(PkLoad, CommandsBetweenPackets)
{
    PkWriter pk;
    pk.special("one", 1).special("two", 2).special("three", 3).special(std::string(300, 'x'), 4);
    pk.character({.code = 'a', .glyph = letter(), .dx = 5});
    pk.numspecial(-7).no_op().no_op();
    // A special whose signed length is negative passes nothing.
    pk.raw(std::string("\xf3\xff\xff\xff\xfe", 5));
    pk.character({.code = 'b', .glyph = letter(), .dx = 5});
    write_pk("cmr", 300, pk);
    FontDesc* f = font("cmr");
    // debug_fonts is set after the font is made, so the only traced line is the load itself. The
    // specials, numspecial and no_ops pass silently.
    settings.debug_flags = debug_fonts;
    Outcome o = load(f);
    settings.debug_flags = 0;
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "Loading pk font cmr.300pk at 10.0pt\n");
    EXPECT_NE(f->chars['a'].packet, nullptr);
    EXPECT_NE(f->chars['b'].packet, nullptr);
}

TEST_F(PkLoad, MalformedFilesEndTheRun)
{
    // with copies the sample font and applies one change, so each case differs from a good file in
    // a single respect.
    auto with = [](void (*change)(PkWriter&)) {
        PkWriter pk = sample_font();
        change(pk);
        return pk;
    };
    const std::string bad = "quill: ! Bad PK file cmr.300pk: ";
    // Every case ends the run with exit code 1; all but the last give the PK error message, while
    // the oversized packet fails in storage with a message of its own. In PK a flag whose low
    // three bits are 7 marks the long form, so the short packet's bytes are read as a 4-byte code
    // that falls out of range. 247 is PK's preamble opcode and is refused between packets.
    const struct {
        const char* what;
        PkWriter pk;
        std::string err;
    } cases[] = {
        {"not a PK file", with([](PkWriter& pk) { pk.pre = 246; }), bad + "expected pre\n"},
        {"wrong id", with([](PkWriter& pk) { pk.id = 90; }), bad + "wrong id byte\n"},
        {"cut in the preamble", with([](PkWriter& pk) { pk.cut_at = 20; }), bad + "unexpected eof\n"},
        {"cut in a packet head", with([](PkWriter& pk) { pk.cut_at = 40; }), bad + "unexpected eof\n"},
        {"cut in a raster", with([](PkWriter& pk) { pk.cut_at = 46; }), bad + "unexpected eof\n"},
        {"no post", with([](PkWriter& pk) { pk.post = false; }), bad + "unexpected eof\n"},
        {"long-form code 256",
         with([](PkWriter& pk) { pk.character({.glyph = letter(), .form = PkForm::long_form, .written_code = 256}); }),
         bad + "character code out of range\n"},
        {"long-form code -1",
         with([](PkWriter& pk) { pk.character({.glyph = letter(), .form = PkForm::long_form, .written_code = -1}); }),
         bad + "character code out of range\n"},
        {"packet length 0",
         with([](PkWriter& pk) { pk.character({.glyph = Glyph(0, 0), .length_change = -5}); }),
         bad + "packet length too small\n"},
        {"packet length negative",
         with([](PkWriter& pk) { pk.character({.glyph = Glyph(0, 0), .form = PkForm::long_form, .length_change = -40}); }),
         bad + "packet length too small\n"},
        {"packet shorter than its dimensions",
         with([](PkWriter& pk) { pk.character({.glyph = Glyph(0, 0), .form = PkForm::extended, .length_change = -1}); }),
         bad + "packet length too small\n"},
        {"packet longer than the file",
         with([](PkWriter& pk) { pk.character({.glyph = letter(), .length_change = 500}); }), bad + "unexpected eof\n"},
        {"command 247", with([](PkWriter& pk) { pk.raw("\xf7"); }), bad + "! unexpected command\n"},
        {"command 255", with([](PkWriter& pk) { pk.raw("\xff"); }), bad + "! unexpected command\n"},
        {"a short packet read as a long one",
         with([](PkWriter& pk) { pk.character({.code = 'x', .glyph = letter(), .flag = 0x07}); }),
         bad + "character code out of range\n"},
        {"a packet too large to store",
         with([](PkWriter& pk) { pk.character({.glyph = letter(), .form = PkForm::long_form, .length_change = 70000}); }),
         "quill: ! can't allocate more than 64K!\n"},
    };
    for (const auto& c : cases) {
        // SetUp is called by hand for each case, as in the other table-driven tests here.
        SetUp();
        write_pk("cmr", 300, c.pk);
        Outcome o = load(font("cmr"));
        EXPECT_EQ(o.exit_code, 1) << c.what;
        EXPECT_EQ(o.err, c.err) << c.what;
    }
}

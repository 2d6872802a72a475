// Font libraries: directories read at start-up, fonts found in a library
// before the PK path and loaded straight out of it, several resolutions in
// one library, the four open library files (the least recently used one
// closed for a fifth), the traces, and corrupt directories and entries.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/string_pool.h"
#include "fonts/font_libraries.h"
#include "fonts/glyph_packet.h"
#include "fonts/pk_font.h"
#include "support/font_library_writer.h"
#include "support/pk_fonts.h"
#include "fonts/font_part.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

namespace fs = std::filesystem;

namespace {

// A font whose one character 'A' is a black square of `side` pixels, so
// that where a font came from shows in its glyph.
std::string square_font(int side)
{
    return PkWriter().character({.code = 'A', .glyph = Glyph(side, side, true), .dx = side}).bytes();
}

class FontLibraryTest : public PkFontTest {
protected:
    fs::path pk_dir;

    void SetUp() override
    {
        PkFontTest::SetUp();
        pk_dir = dir.path / "pk";
        fs::create_directory(pk_dir);
        settings.pk_path = new_string(pk_dir.string());
        settings.font_library_path = new_string(dir.path.string());
        settings.font_library_names = "";
    }

    void write_library(const std::string& name, const FontLibraryWriter& lib) const
    {
        dir.write(name, lib.bytes());
    }

    Outcome read_libraries(const char* names)
    {
        settings.font_library_names = new_string(names);
        return capture([] { load_font_libraries(test_run.fonts); });
    }

    // The side of the square that font `name` at dpi loads as (0 when the
    // font has no glyph), and its messages.
    int loaded_side(const char* name, int dpi, Outcome* outcome = nullptr)
    {
        FontDesc* f = font(name, dpi);
        Outcome o = load(f);
        if (outcome)
            *outcome = o;
        const CharDesc& c = f->chars['A'];
        return c.packet ? glyph_header(c.packet).width : 0;
    }

    static std::vector<std::string> open_libraries()
    {
        std::vector<std::string> names;
        for (const LibrarySlot& slot : test_run.fonts.font_libraries.slots)
            names.push_back(slot.library < 0 ? "-"
                                             : test_run.fonts.font_libraries.libraries[static_cast<size_t>(slot.library)].name);
        return names;
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(FontLibraryTest, FontsComeFromALibraryBeforeThePkPath)
{
    FontLibraryWriter lib;
    lib.add("cmr", 300, square_font(3)).add("cmr", 600, square_font(6)).add("cmbx", 300, square_font(4));
    write_library("fonts.fli", lib);
    dir.write("pk/cmr.300pk", square_font(30));
    dir.write("pk/cmti.300pk", square_font(31));
    Outcome o = read_libraries("fonts");
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");

    EXPECT_EQ(loaded_side("cmr", 300, &o), 3);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(test_run.fonts.pk_state.name, "fonts.fli cmr 300dpi");
    EXPECT_FALSE(test_run.fonts.pk_state.library_stream) << "cleared once the font is read";
    EXPECT_EQ(loaded_side("cmr", 600), 6) << "another resolution in the same library";
    EXPECT_EQ(loaded_side("cmbx", 300), 4);
    EXPECT_EQ(loaded_side("cmr", 301), 3) << "a neighbouring resolution, as on the PK path";
    EXPECT_EQ(loaded_side("cmti", 300), 31) << "not in the library: the PK path";
    EXPECT_EQ(test_run.fonts.pk_state.name, "cmti.300pk");
    EXPECT_EQ(font_library_open(test_run.fonts, "CMR", 300), nullptr) << "names are compared with case";

    // A font with an area is looked for there only.
    FontDesc* f = font("cmr", 300, 0, new_string(pk_dir.string()));
    o = load(f);
    EXPECT_EQ(glyph_header(f->chars['A'].packet).width, 30);
}

TEST_F(FontLibraryTest, LibraryNames)
{
    FontLibraryWriter a, b, c;
    a.add("a", 300, square_font(1));
    b.add("b", 300, square_font(2));
    c.add("c", 300, square_font(3));
    write_library("first.fli", a);
    write_library("second.lib", b);
    write_library("third.fli", c);
    Outcome o = read_libraries("missing;first;;second.lib;third.fli;");
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "") << "a missing library is skipped silently";
    EXPECT_EQ(open_libraries(), (Names{"first.fli", "second.lib", "third.fli", "-"}));
    EXPECT_EQ(loaded_side("b", 300), 2);
    EXPECT_EQ(loaded_side("c", 300), 3);

    // No names, no libraries.
    fresh_test_run("quill");
    SetUp();
    o = read_libraries("");
    EXPECT_TRUE(test_run.fonts.font_libraries.libraries.empty());
    EXPECT_EQ(font_library_open(test_run.fonts, "a", 300), nullptr);
}

TEST_F(FontLibraryTest, SizesRoundToWholeDpi)
{
    FontLibraryWriter lib;
    lib.sizes.push_back({300 * 65536 + 32768, {{"odd", square_font(5), {}}}});
    lib.sizes.push_back({600 * 65536 + 32767, {{"even", square_font(6), {}}}});
    write_library("sizes.fli", lib);
    ASSERT_EQ(read_libraries("sizes").exit_code, 0);
    EXPECT_EQ(font_library_open(test_run.fonts, "odd", 300), nullptr);
    EXPECT_NE(font_library_open(test_run.fonts, "odd", 301), nullptr);
    EXPECT_EQ(test_run.fonts.pk_state.name, "sizes.fli odd 301dpi");
    EXPECT_NE(font_library_open(test_run.fonts, "even", 600), nullptr);
    EXPECT_EQ(font_library_open(test_run.fonts, "even", 601), nullptr);
}

// Five libraries: the first four start open; each use moves a library to
// the front, and a library that is not open takes the place of the least
// recently used one.
TEST_F(FontLibraryTest, AtMostFourOpenLibraries)
{
    for (int i = 1; i <= 5; ++i) {
        FontLibraryWriter lib;
        lib.add("f" + std::to_string(i), 300, square_font(i));
        write_library("l" + std::to_string(i) + ".fli", lib);
    }
    ASSERT_EQ(read_libraries("l1;l2;l3;l4;l5").exit_code, 0);
    EXPECT_EQ(open_libraries(), (Names{"l1.fli", "l2.fli", "l3.fli", "l4.fli"}));
    EXPECT_EQ(loaded_side("f2", 300), 2);
    EXPECT_EQ(open_libraries(), (Names{"l2.fli", "l1.fli", "l3.fli", "l4.fli"}));
    EXPECT_EQ(loaded_side("f5", 300), 5);
    EXPECT_EQ(open_libraries(), (Names{"l5.fli", "l2.fli", "l1.fli", "l3.fli"})) << "l4 was used least recently";
    EXPECT_EQ(loaded_side("f3", 300), 3);
    EXPECT_EQ(open_libraries(), (Names{"l3.fli", "l5.fli", "l2.fli", "l1.fli"}));

    // A closed library that has gone away is reported, and the font is
    // looked for elsewhere.
    fs::remove(dir.path / "l4.fli");
    dir.write("pk/f4.300pk", square_font(40));
    Outcome o;
    EXPECT_EQ(loaded_side("f4", 300, &o), 40);
    EXPECT_EQ(o.err, "quill: Can't reopen font library l4.fli\n");
    EXPECT_EQ(loaded_side("f1", 300), 1) << "reopened";
}

TEST_F(FontLibraryTest, Traces)
{
    FontLibraryWriter lib;
    lib.add("cmr", 300, square_font(3)).add("cmbx", 300, square_font(4)).add("cmr", 600, square_font(6));
    write_library("fonts.fli", lib);
    settings.debug_flags = debug_fonts;
    Outcome o = read_libraries("fonts");
    EXPECT_EQ(o.err, "Font library fonts.fli has 2 font sizes, 3 fonts\n"
                     "Font library fonts.fli size 300dpi has 2 fonts\n"
                     "Font library fonts.fli size 600dpi has 1 font\n");
    o = capture([] { font_library_open(test_run.fonts, "cmbx", 600); });
    EXPECT_EQ(o.err, "Trying cmbx at 600dpi\nfli open:   fonts.fli\n"
                     "  Searching fonts.fli\n    Skipping size 300dpi\n    Checking size 600dpi\n");
}

TEST_F(FontLibraryTest, CorruptDirectoriesEndTheRun)
{
    const struct {
        const char* what;
        void (*change)(FontLibraryWriter&);
        std::string err;
    } cases[] = {
        {"magic", [](FontLibraryWriter& l) { l.magic = "FLIP"; }, "incorrect font library format"},
        {"version", [](FontLibraryWriter& l) { l.version = 1; }, "incorrect font library format"},
        {"more fonts than announced", [](FontLibraryWriter& l) { l.font_count = 2; },
         "too many fonts in font library"},
        {"a directory cut short", [](FontLibraryWriter& l) { l.cut_at = 40; }, "unexpected eof"},
        {"a file cut in the header", [](FontLibraryWriter& l) { l.cut_at = 5; }, "unexpected eof"},
    };
    for (const auto& c : cases) {
        SetUp();
        FontLibraryWriter lib;
        lib.add("cmr", 300, square_font(3)).add("cmbx", 300, square_font(4)).add("cmr", 600, square_font(6));
        c.change(lib);
        write_library("bad.fli", lib);
        Outcome o = read_libraries("bad");
        EXPECT_EQ(o.exit_code, 1) << c.what;
        EXPECT_EQ(o.err, "quill: ! Bad PK file bad.fli: " + c.err + "\n") << c.what;
    }

    // Fewer fonts than announced are no fault.
    SetUp();
    FontLibraryWriter lib;
    lib.add("cmr", 300, square_font(3));
    lib.font_count = 10;
    write_library("fewer.fli", lib);
    EXPECT_EQ(read_libraries("fewer").exit_code, 0);
    EXPECT_EQ(loaded_side("cmr", 300), 3);
}

TEST_F(FontLibraryTest, EntriesThatDoNotPointAtPkData)
{
    FontLibraryWriter lib;
    lib.add("outside", 300, square_font(1))
        .add("middle", 300, square_font(2))
        .add("middle", 300, square_font(3))
        .add("cut", 300, square_font(4));
    lib.sizes[0].fonts[0].offset = 1u << 30;
    lib.sizes[0].fonts[1].offset = lib.offset_of(0, 1) + 3;
    lib.cut_at = lib.bytes().size() - 5;   // in the data of "cut"
    write_library("lib.fli", lib);
    ASSERT_EQ(read_libraries("lib").exit_code, 0);

    // Past the end of the file: skipped with a warning; the PK path has it.
    dir.write("pk/outside.300pk", square_font(10));
    Outcome o;
    EXPECT_EQ(loaded_side("outside", 300, &o), 10);
    EXPECT_EQ(o.err, "quill: lib.fli outside 300dpi isn't PK format, ignoring\n");

    // Inside another font's data: the next entry of the name is taken.
    EXPECT_EQ(loaded_side("middle", 300, &o), 3);
    EXPECT_EQ(o.err, "quill: lib.fli middle 300dpi isn't PK format, ignoring\n");

    // A font whose data the file cuts short ends the run, naming it.
    EXPECT_EQ(loaded_side("cut", 300, &o), 0);
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! Bad PK file lib.fli cut 300dpi: unexpected eof\n");
}

// The last-resort search tries a library before the PK path at each size;
// a library entry that is not PK leaves the PK file name for the path.
TEST_F(FontLibraryTest, LastResortSizes)
{
    // The program's own messages; the font-making command that runs between
    // the searches speaks for itself.
    auto messages = [](const std::string& err) {
        std::istringstream lines(err);
        std::string line, kept;
        while (std::getline(lines, line))
            if (line.rfind("quill: ", 0) == 0)
                kept += line + "\n";
        return kept;
    };
    FontLibraryWriter lib;
    lib.add("cmr", 300, square_font(3)).add("cmtt", 300, "not a PK file");
    write_library("lib.fli", lib);
    dir.write("pk/cmtt.300pk", square_font(30));
    int sizes[] = {300, 32000};
    std::copy(std::begin(sizes), std::end(sizes), settings.last_resort_sizes);
    ASSERT_EQ(read_libraries("lib").exit_code, 0);
    Outcome o;
    EXPECT_EQ(loaded_side("cmr", 500, &o), 3);
    EXPECT_EQ(messages(o.err), "quill: Font lib.fli cmr 300dpi at 500 dpi not found; scaling 300 instead.\n"
                     "quill: Such scaling will generate extremely poor output.\n");
    EXPECT_EQ(loaded_side("cmtt", 500, &o), 30);
    EXPECT_EQ(messages(o.err), "quill: lib.fli cmtt 300dpi isn't PK format, ignoring\n"
                     "quill: Font cmtt.300pk at 500 dpi not found; scaling 300 instead.\n");
}

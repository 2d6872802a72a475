/*
 * Builds, from the test writers, both the files the fuzz fixture directory is filled with
 * (fixture_files) and the seed corpus of each target (seed_files, chosen by target name). A few
 * builders feed both sides, so seeds and fixture files agree: metrics() lists the same characters
 * and checksum as the PK font from bitmap_font(), and the DVI documents name only fonts the
 * fixture provides (fa, fb, fv, fl, pr). Copy seeds start with the option byte that fuzz_copy
 * reads, and DVI seeds with the one that fuzz_dvi reads. Every builder returns its bytes by value
 * and keeps no state.
 */
#include "fuzz/fuzz_samples.h"

#include <cstdint>
#include <filesystem>
#include <set>

#include "fonts/type1_program.h"
#include "fonts/type1_subset.h"
#include "support/dvi_writer.h"
#include "support/font_library_writer.h"
#include "support/lmodern.h"
#include "support/picture_writers.h"
#include "support/pk_writer.h"
#include "support/programs.h"
#include "support/tfm_writer.h"
#include "support/type1_writer.h"
#include "support/vf_writer.h"

namespace {

// 10 << 16 is 655360, ten in 16.16 fixed point; each fnt_def below passes it as scaled size and,
// where only one is given, as design size.
constexpr int32_t ten_points = 10 << 16;   // DVI units with TeX's num and den

// The characters of the bitmap fonts: small and big glyphs in every packet
// form and both raster encodings.
std::vector<PkChar> bitmap_chars()
{
    // Each entry carries both tfm_width for the metrics and dx for the PK advance. The space has
    // no glyph, only widths, and 'L' and code 200 build their glyphs from sizes rather than from
    // rows.
    return {
        {.code = 'A', .glyph = Glyph({"..#..", ".#.#.", "#####", "#...#", "#...#"}), .voff = 5,
         .tfm_width = fix_word(0.5), .dx = 21},
        {.code = 'B', .glyph = Glyph({"####.", "#...#", "####.", "#...#", "####."}), .voff = 5,
         .tfm_width = fix_word(0.5), .dx = 21, .encoding = PkRaster::bitmap},
        {.code = 'a', .glyph = Glyph({"###", "..#", "###", "#.#", "###", "###"}), .voff = 6,
         .tfm_width = fix_word(0.4), .dx = 17, .encoding = PkRaster::run_length, .dyn_f = 3},
        {.code = 'L', .glyph = Glyph(40, 30, true), .hoff = -2, .voff = 30, .tfm_width = fix_word(1.0),
         .dx = 42, .form = PkForm::long_form},
        {.code = 200, .glyph = Glyph(12, 9, true), .voff = 9, .tfm_width = fix_word(0.3), .dx = 300,
         .form = PkForm::extended},
        {.code = ' ', .tfm_width = fix_word(0.3), .dx = 12},
    };
}

// dpi_scale multiplies each dx, so the 600 dpi copies in font_library advance twice as far: 'A'
// goes from 21 to 42.
std::string bitmap_font(int dpi_scale = 1)
{
    PkWriter pk;
    pk.checksum = 0x46554a5a;
    // Specials and a no_op come before the first character, so a loader must skip them to reach
    // the glyphs.
    pk.special("fuzz sample").numspecial(7).no_op();
    // c is a copy, so scaling dx leaves the list that metrics() reads untouched.
    for (PkChar c : bitmap_chars()) {
        c.dx *= dpi_scale;
        pk.character(c);
    }
    return pk.bytes();
}

// The default checksum is the PK font's. The fixture gives fa and fl this one and the other TFM
// files 0.
std::string metrics(uint32_t checksum = 0x46554a5a)
{
    TfmWriter tfm;
    tfm.checksum = checksum;
    for (const PkChar& c : bitmap_chars())
        tfm.character(c.code, c.tfm_width);
    // 'x' has a width but no glyph in bitmap_chars, and text_page sets it in fb and pr.
    tfm.character('x', fix_word(0.45));
    return tfm.bytes();
}

std::string virtual_font()
{
    VfWriter vf;
    // Font 7 is scaled to 1.2, so character 'F', which switches to it with fnt(7), draws at a size
    // different from font 0's.
    vf.font_def({.number = 0, .name = "fa"}).font_def({.number = 7, .name = "fb", .scaled_size = fix_word(1.2)});
    // Each character covers other packet commands: a plain set, a rule inside push and pop with
    // color specials, a font switch with every movement command, the long form, and a packet that
    // sets 'V'.
    vf.character({.code = 'A', .tfm_width = fix_word(1.0), .commands = DviWriter().set("AB").bytes()})
        .character({.code = 'R', .tfm_width = fix_word(0.5),
                    .commands = DviWriter().push().set_rule(fix_word(0.3), fix_word(0.5)).pop()
                                    .special("color push Red").set('a').special("color pop").bytes()})
        .character({.code = 'F', .tfm_width = fix_word(0.6),
                    .commands = DviWriter().fnt(7).set('x').right(fix_word(0.1)).w(fix_word(0.05)).w0()
                                    .down(fix_word(0.2)).y(fix_word(-0.1)).y0().put('x').bytes()})
        .character({.code = 'V', .tfm_width = fix_word(0.7), .commands = DviWriter().set('A').bytes(),
                    .form = VfForm::long_form})
        .character({.code = 'N', .tfm_width = fix_word(0.2), .commands = DviWriter().set('V').bytes()});
    return vf.bytes();
}

std::string font_library()
{
    FontLibraryWriter lib;
    // Two sizes of fl, and fa only at 600, so a load of fa at 300 dpi is not satisfied by this
    // library.
    lib.add("fl", 300, bitmap_font()).add("fl", 600, bitmap_font(2)).add("fa", 600, bitmap_font(2));
    return lib.bytes();
}

// pr carries PostScript code and a download file, pr.pfa, which fixture_files provides; the last
// line starts with '*'.
std::string font_map()
{
    return "% resident fonts\n"
           "pr Times-Roman \" .167 SlantFont \" <pr.pfa\n"
           "ps Helvetica\n"
           "pt Courier \" 1.2 ExtendFont \"\n"
           "* a comment\n";
}

// library_dir becomes the directory of the L line: fixture_files(".") yields "L ./;lib.fli", and
// the config seeds use "fonts".
std::string config(const std::string& library_dir)
{
    return "% fuzz configuration\n"
           "m 16000000\n"
           "@ letter 8.5in 11in\n"
           "@+ ! %%DocumentPaperSizes: Letter\n"
           "@+ /setpagedevice where { pop 1 dict dup /PageSize [612 792] put setpagedevice } if\n"
           "@ A4 210mm 297mm\n"
           "@+ ! %%DocumentPaperSizes: A4\n"
           "@ A5 148mm 210mm\n"
           "L " + library_dir + "/;lib.fli\n";
}

// Every letter the configuration knows, with a value that it takes.
std::string full_config()
{
    // The E line carries a command, and fresh_fuzz_run's secure setting keeps configuration
    // commands from running.
    return config("fonts") + "a0\nb 1\nD 300\ne 3\nH .\nh head.pro\nI\nK0\nM ljfour\nN0\nO 1in,2cm\n"
                             "P .\np +extra.map\nQ\nR 300 329 360\nr0\nS .\ns\nT .\nt A4\nU0\nV .\nv .\n"
                             "W look out\nX 300\nY 300\nx 1000\ny 1000\nZ0\n@\n@ small 1in 1in\n"
                             "@+ code\n#\nE echo refused\n";
}

std::string figure()
{
    // The bounding box, 72 by 36, matches the hsize and vsize of the figure special seed, and the
    // %*Font line names fa.
    return "%!PS-Adobe-2.0 EPSF-2.0\n"
           "%%BoundingBox: 0 0 72 36\n"
           "%*Font: fa 10pt 10pt 41-42,61\n"
           "%%EndComments\n"
           "newpath 0 0 moveto 72 36 lineto stroke\n";
}

std::string header()
{
    // The VMusage comment gives the figures that adding a header measures against the printer
    // memory.
    return "%!\n%%VMusage: 1000 2000\n/fuzzdict 1 dict def\n";
}

std::string font_file()
{
    // Written as pr.pfa for the font map, and reused as the clear part of the pfb copy seed and as
    // the font-header seed.
    return "%!PS-AdobeFont-1.0: Times-Roman 001.000\n/FontName /Times-Roman def\n";
}

RgbPicture sample_picture()
{
    // 13 pixels wide is not a multiple of 8, so 1-bit and 4-bit rows end partway through a byte.
    // The last colour is one step off pure_white.
    return patterned_picture(13, 5, {Rgb{0, 0, 0}, pure_white, Rgb{200, 30, 40}, Rgb{255, 255, 254}});
}

std::vector<NamedFile> pictures()
{
    RgbPicture p = sample_picture();
    std::vector<NamedFile> files{
        {"pic.pcx", pcx_file(p)},
        {"pic1.msp", msp_file(p, 1)},
        {"pic2.msp", msp_file(p, 2)},
    };
    // One picture in each BMP depth, plus the compressed, top-down and short-header variants.
    const struct {
        const char* name;
        BmpOptions options;
    } bmps[] = {
        {"pic4.bmp", {.bits = 4}},
        {"pic4rle.bmp", {.bits = 4, .compression = BmpCompression::rle4}},
        {"pic8.bmp", {.bits = 8}},
        {"pic8rle.bmp", {.bits = 8, .compression = BmpCompression::rle8}},
        {"pic8top.bmp", {.bits = 8, .top_down = true}},
        {"pic16.bmp", {.bits = 16}},
        {"pic16mask.bmp", {.bits = 16, .compression = BmpCompression::bit_fields}},
        {"pic24.bmp", {.bits = 24}},
        {"pic24short.bmp", {.bits = 24, .short_header = true}},
        {"pic32.bmp", {.bits = 32}},
    };
    for (const auto& b : bmps)
        files.push_back({b.name, bmp_file(p, b.options)});
    // A 1-bit BMP can hold only two colours, so it gets its own picture with only two.
    files.push_back({"pic1.bmp", bmp_file(patterned_picture(13, 5, {Rgb{0, 0, 0}, pure_white}), {.bits = 1})});
    return files;
}

// A page of text in every fixture font, with rules and movements.
DviWriter& text_page(DviWriter& dvi, int32_t count0)
{
    // Font 300 needs the two-byte forms of fnt_def and fnt, and is defined at 12pt over a 10pt
    // design size. push and pop bring back the position and font that the down move and fb
    // changed.
    dvi.bop(count0)
        .fnt_def(0, "fa", ten_points)
        .fnt(0)
        .set("AB a")
        .set(200)
        .right(ten_points)
        .set('L')
        .push()
        .down(2 * ten_points)
        .fnt_def(1, "fb", ten_points)
        .fnt(1)
        .set("xA")
        .pop()
        .fnt_def(2, "fv", ten_points)
        .fnt(2)
        .set("ARFVN")
        .put('A')
        .fnt_def(3, "fl", ten_points)
        .fnt(3)
        .set("AaL")
        .fnt_def(300, "pr", 12 * 65536, ten_points)
        .fnt(300)
        .set("Ax")
        .w(65536)
        .w0()
        .x(-65536)
        .x0()
        .y(3 * 65536)
        .y0()
        .z(65536)
        .z0()
        .set_rule(65536, 20 * 65536)
        .put_rule(2 * 65536, 65536)
        .nop();
    return dvi.eop();
}

std::string text_document()
{
    DviWriter dvi;
    dvi.preamble();
    text_page(dvi, 1);
    text_page(dvi, 2);
    // This page uses font 0 without defining it, relying on the definition from the pages before
    // it.
    dvi.page(-3, DviWriter().fnt(0).set("BA").bytes());
    return dvi.postamble().bytes();
}

std::string special_document()
{
    // Page 1 packs header, paper, literal, colour, tpic, ky and figure specials before any text.
    // Page 2 adds landscape and a colour change without push.
    DviWriter dvi;
    dvi.preamble().bop(1);
    for (const char* text : {"header=head.pro", "papersize=8.5in,11in", "!/fuzz 1 def", "background Yellow",
                             "color push rgb 1 0 0", "ps: 0 0 moveto", "\" 1 setlinewidth",
                             "psfile=fig.ps hscale=50 vscale=50", "pn 10", "pa 0 0", "pa 1000 1000", "fp",
                             "ky:point 1", "ky:line 1 1", "ky:graph pic.pcx", "color pop", "html:<a>"})
        dvi.special(text);
    dvi.fnt_def(0, "fa", ten_points).fnt(0).set("AB").eop();
    dvi.bop(2).special("landscape").special("color Blue").fnt(0).set('a').eop();
    return dvi.postamble().bytes();
}

// The option byte of a conversion input (see fuzz_targets.h), then the file.
std::string with_options(uint8_t options, const std::string& dvi)
{
    // The option byte's bits select fuzz_dvi's option_bits entries, lowest first.
    return std::string(1, static_cast<char>(options)) + dvi;
}

std::string joined(std::initializer_list<const char*> specials)
{
    std::string text;
    for (const char* s : specials) {
        // The separator goes only between items: {"a", "b"} gives "a\0b", and a single item gets
        // none.
        if (!text.empty())
            text += '\0';
        text += s;
    }
    return text;
}

std::vector<NamedFile> special_seeds()
{
    // Each seed is one group of specials joined by NUL bytes.
    return {
        {"tpic", joined({"pn 20", "pa 0 0", "pa 1000 0", "pa 1000 1000", "fp", "pa 0 0", "pa 500 500", "da 0.1",
                         "pa 0 0", "pa 300 700", "dt 0.05", "pa 0 0", "pa 100 100", "pa 200 0", "sp", "pa 0 0",
                         "pa 10 10", "pa 20 0", "sp -0.2", "ar 500 500 200 300 0 3.14", "ia 0 0 100 100 0 6.28",
                         "sh 0.5", "pa 0 0", "pa 10 0", "pa 10 10", "ip", "wh", "bk", "tx 0123456789abcdef"})},
        {"color", joined({"color push Red", "color push cmyk 0 1 0 0", "color push rgb 0.5 0.5 0.5",
                          "color push hsb 0.1 0.2 0.3", "color push gray 0.5", "color push \"1 0 0 setrgbcolor",
                          "color pop", "color Blue", "background rgb 1 1 0", "color pop", "color pop"})},
        {"ky", joined({"ky:linewidth 2pt", "ky:moveto 1in 1cm", "ky:lineto 2in 3cm", "ky:point 3",
                       "ky:point -7 10pt 20bp", "ky:line 3 -7", "ky:line 3 -7 0.5mm", "ky:message hello",
                       "ky:graph pic.pcx 1in 2cm", "ky:graph pic2.msp", "ky:graph pic8rle.bmp 0pt 5mm"})},
        {"figure", joined({"psfile=fig.ps hsize=72 vsize=36 hoffset=1 voffset=2 hscale=50 vscale=75 angle=30 "
                           "llx=0 lly=0 urx=72 ury=36 rwi=720 rhi=360 clip",
                           "psfile=\"fig.ps\" rwi=100", "ifffile=missing.iff", "tekfile=missing.tek",
                           "psfile=`fig.ps", "hscale=10"})},
        {"literal", joined({"ps: 1 0 0 setrgbcolor", "ps::[begin] 0 0 moveto", "ps::[end] stroke", "ps:: 2 2 moveto",
                            "ps: plotfile fig.ps", "\" newpath 0 0 moveto 10 10 lineto stroke",
                            "!/x 1 def /y 2 def", "header=head.pro", "landscape", "papersize=210mm,297mm",
                            "Warning: look", "warning look", "html:<b>", "xtex:x"})},
    };
}

std::vector<NamedFile> dvi_seeds()
{
    // The option values pair the bits of fuzz_dvi's table: 0x03 is -a and -Z, 0x0c is -r and -E,
    // 0x30 the -i and -pp groups, 0xc0 the -d and -D groups, and 0x21 -a with -pp.
    std::string text = text_document();
    std::string specials = special_document();
    return {
        {"text", with_options(0, text)},
        {"text-conserve-compress", with_options(0x03, text)},
        {"text-reverse-epsf", with_options(0x0c, text)},
        {"text-sections-pages", with_options(0x30, text)},
        {"text-600dpi-traces", with_options(0xc0, text)},
        {"specials", with_options(0, specials)},
        {"specials-conserve", with_options(0x21, specials)},
        {"blank", with_options(0, blank_page_dvi())},
    };
}

std::vector<NamedFile> tfm_seeds()
{
    // lh 18 lengthens the TFM header. The loop fills 16 codes from 0 to 255, 17 apart, with widths
    // from 0 up to 255/256.
    TfmWriter wide;
    wide.lh = 18;
    for (int code = 0; code < 256; code += 17)
        wide.character(code, fix_word(code / 256.0));
    return {{"fa.tfm", metrics()}, {"wide.tfm", wide.bytes()}};
}

std::vector<NamedFile> pk_seeds()
{
    // The same characters with the encoding forced to bitmap in one font, and to run length in the
    // long form in the other.
    PkWriter bitmaps;
    for (PkChar c : bitmap_chars()) {
        c.encoding = PkRaster::bitmap;
        bitmaps.character(c);
    }
    PkWriter runs;
    for (PkChar c : bitmap_chars()) {
        c.encoding = PkRaster::run_length;
        c.form = PkForm::long_form;
        runs.character(c);
    }
    return {{"fa.300pk", bitmap_font()}, {"bitmaps.300pk", bitmaps.bytes()}, {"runs.300pk", runs.bytes()}};
}

// A short stand-in for one of the program's own prologues, with the kinds
// of lines the real ones have (the first line, "%%" comments, "%" comments,
// code) and, like them, no VMusage comment. The fixture directory comes
// first on the header path, so a run copies these: copying the real
// prologues (several kilobytes, the same in every run) took most of the
// time of an input and reached no code that these do not.
std::string prologue(const char* name)
{
    // The name goes into the %%Title line, so each copied prologue differs only there.
    return std::string("%!PS-Adobe-2.0\n%%Title: ") + name +
           "\n%%Creator: quill\n% a stand-in\nTeXDict begin\n/fuzz-proc { } bind def\nend\n";
}

} // namespace

std::vector<NamedFile> fixture_files(const std::string& dir)
{
    // The picture files are the ones the ky:graph specials name.
    std::vector<NamedFile> files{
        {"fa.300pk", bitmap_font()},
        {"fa.tfm", metrics()},
        {"fb.tfm", metrics(0)},
        {"fl.tfm", metrics()},
        {"pr.tfm", metrics(0)},
        {"ps.tfm", metrics(0)},
        {"cmr10.tfm", metrics(0)},
        {"fv.vf", virtual_font()},
        {"lib.fli", font_library()},
        {"psfonts.map", font_map()},
        {"pr.pfa", font_file()},
        {"config.ps", config(dir)},
        {"fig.ps", figure()},
        {"head.pro", header()},
        {"pic2.msp", msp_file(sample_picture(), 2)},
        {"pic8rle.bmp", bmp_file(sample_picture(), {.bits = 8, .compression = BmpCompression::rle8})},
        {"pic.pcx", pcx_file(sample_picture())},
    };
    // The prologues are found on the header path ahead of the build's data directory, because
    // fresh_fuzz_run puts "." first.
    for (const char* name :
         {"tex.pro", "texc.pro", "texps.pro", "special.pro", "color.pro", "crop.pro", "finclude.pro"})
        files.push_back({name, prologue(name)});
    return files;
}

// A real font cut to a few glyphs by the subsetter, as a PFB file (its
// eexec part in a binary segment) or as the PFA text the subsetter writes;
// empty when the font is not installed.
std::string cut_font(const std::filesystem::path& file, const std::set<std::string>& glyphs, bool pfb)
{
    std::string why;
    Type1SubsetResult cut;
    Type1Program parts;
    // Any of the three steps failing yields an empty string, which subset_seeds then drops.
    if (!std::filesystem::exists(file) || !subset_type1(read_file(file), glyphs, cut, why) ||
        !read_type1_program(cut.text, parts, why))
        return {};
    if (!pfb)
        return cut.text;
    // The binary segment gets the eexec part without its first four characters.
    return pfb_file({parts.clear, parts.eexec.substr(4), parts.trailer});
}

// Real fonts (lmodern, TeX Gyre) cut small, the writer's font in both
// forms and with unencrypted charstrings, and damaged copies.
std::vector<NamedFile> subset_seeds()
{
    // TeX Gyre is looked for beside lmodern's type1 directory, through parent_path.
    const std::filesystem::path lm = lmodern_directory("type1");
    std::vector<NamedFile> seeds = {
        {"lmr10-cut.pfb", cut_font(lm / "lmr10.pfb", {"A", "a", "fi", "eacute"}, true)},
        {"lmri10-cut.pfa", cut_font(lm / "lmri10.pfb", {"e", "one"}, false)},
        {"qplr-cut.pfb", cut_font(lm.parent_path() / "tex-gyre" / "qplr.pfb", {"Aring", "numero"}, true)},
    };
    Type1Recipe recipe = sample_type1_recipe();
    seeds.push_back({"sample.pfb", pfb_file(type1_parts(recipe))});
    recipe.len_iv = -1;
    recipe.encoding = {{65, "A"}, {101, "e"}, {233, "eacute"}};
    seeds.push_back({"sample-plain.pfa", pfa_file(type1_parts(recipe))});
    // Drops the cuts of fonts that are not installed, so the list may start with sample.pfb.
    std::erase_if(seeds, [](const NamedFile& f) { return f.bytes.empty(); });
    if (!seeds.empty()) {
        const std::string& real = seeds.front().bytes;
        seeds.push_back({"cut-short.pfb", real.substr(0, real.size() / 2)});
        std::string retyped = real;
        // In a PFB file byte 1 is the first segment's type, and 5 is outside the format's 1 to 3.
        // When lmr10 is missing but lmri10 is present, the front seed is the PFA cut and this is a
        // text byte.
        retyped[1] = 5;
        seeds.push_back({"bad-segment.pfb", retyped});
    }
    return seeds;
}

// Figures and headers as the copy sees them, each after its option byte
// (see fuzz_targets.h): sections of data, MS-DOS EPS and font files, line
// ends of every kind, control-D, files that are not PostScript.
std::vector<NamedFile> copy_seeds()
{
    const std::string eps_text = figure();
    std::string dos_eps = std::string("\xC5\xD0\xD3\xC6", 4);
    // Low byte first: 32 becomes 20 00 00 00 in hex.
    auto le32 = [](uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    // PostScript at offset 32, then a stand-in for the preview.
    dos_eps += le32(32) + le32(static_cast<uint32_t>(eps_text.size())) + le32(0) + le32(0) + le32(0) + le32(0) +
               std::string(4, '\xff');
    // The header is 4 magic bytes, six 4-byte words and 4 bytes of 0xff, 32 in all, so offset 32
    // is the first byte of eps_text. The bytes after it lie beyond the given length.
    dos_eps += eps_text + std::string("\x01\x02\x03preview", 10);
    const std::string binary = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                               "%%BeginBinary: 6\nab\x00\x01\r\n\n%%EndBinary\n"
                               "%%BeginBinary: 1\n\x00\x02\x03 image data\n%%EndBinary\nshowpage\n";
    const std::string data = "%!PS-Adobe-3.0\n%%BeginData: 2 ASCII Lines\n%%not a comment\n<~9jqo~>\n"
                             "%%EndData\n%%BeginData: 5 Binary Bytes\n\x00\x04\x1a\r\n%%EndData\n"
                             "%%Trailer\n%%EOF\n";
    // CR, CRLF and LF line ends, a control-D, and no newline after the last line.
    const std::string line_ends = "%!PS\r%%Title: cr\r\n1 0 moveto\x04\r\n% a comment\n%%EOF";
    // Option bits as take_options reads them: 1 removes comments, 2 leaves out the structuring
    // comments, and 4 asks for the backquote or the font program. So "binary-strip" (3) does both
    // removals, and "empty" is the option byte alone.
    std::vector<NamedFile> seeds = {
        {"eps", std::string(1, '\0') + eps_text},
        {"eps-strip", std::string(1, '\1') + eps_text},
        {"dos-eps", std::string(1, '\0') + dos_eps},
        {"binary", std::string(1, '\0') + binary},
        {"binary-strip", std::string(1, '\3') + binary},
        {"data", std::string(1, '\1') + data},
        {"line-ends", std::string(1, '\5') + line_ends},
        {"pfb", std::string(1, '\0') + pfb_file({font_file(), std::string("\x10\x20\xfe\xff", 4), "cleartomark\n"})},
        {"png", std::string(1, '\0') + std::string("\x89PNG\r\n\x1a\n", 8)},
        {"pdf", std::string(1, '\4') + "%PDF-1.4\n"},
        {"header", std::string(1, '\0') + header()},
        {"font-header", std::string(1, '\4') + font_file()},
        {"empty", std::string(1, '\2')},
    };
    return seeds;
}

std::vector<NamedFile> seed_files(std::string_view target)
{
    // Targets that read the same kind of input share a seed set, and an unknown name gets an empty
    // list.
    if (target == "dvi")
        return dvi_seeds();
    if (target == "tfm")
        return tfm_seeds();
    if (target == "pk")
        return pk_seeds();
    if (target == "vf")
        return {{"fv.vf", virtual_font()}};
    if (target == "font_library")
        return {{"lib.fli", font_library()}};
    if (target == "config")
        return {{"config.ps", config("fonts")}, {"letters.cfg", full_config()}};
    if (target == "font_map")
        return {{"psfonts.map", font_map()}};
    if (target == "special" || target == "special_alt")
        return special_seeds();
    if (target == "picture")
        return pictures();
    if (target == "dimension")
        return {{"inches", "8.5in,11in"}, {"metric", "210mm 297mm"}, {"mixed", "1.5cm,-2.25pt"},
                {"others", "3bp 4dd"}, {"more", "1pc,2cc"}, {"points", "100sp,7in"}};
    if (target == "subset")
        return subset_seeds();
    // Both copy entries read an option byte and then the file, so one seed set serves both.
    if (target == "figure" || target == "header")
        return copy_seeds();
    if (target == "page_list")
        return {{"ranges", "1,4-5,:3,10:"}, {"negative", "-3:-1 -7"}, {"dashes", "2-4,6-"}};
    return {};
}

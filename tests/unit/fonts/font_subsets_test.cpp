// Which font programs a run sends as subsets, and through which encoding:
// the map line's encoding file, the font's own encoding; and when the
// program goes whole: -j0, an encoding or map instruction not understood, a
// malformed file (with a warning), a file asked for as a header of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fonts/type1_program.h"
#include "support/dvi_writer.h"
#include "support/programs.h"
#include "support/tfm_writer.h"
#include "support/type1_writer.h"

namespace {

// The glyphs of the copy of qtest.pfb in the output; "unreadable" when
// there is no readable copy.
std::set<std::string> glyphs_sent(const std::string& ps)
{
    // The first file of a map line is marked as the font, the others as
    // procedure sets.
    std::string head = "%%BeginProcSet: qtest.pfb\n";
    size_t begin = ps.find(head);
    if (begin == std::string::npos)
        begin = ps.find(head = "%%BeginFont: QuillTest\n");
    const size_t end = ps.find("%%End", begin);
    if (begin == std::string::npos || end == std::string::npos)
        return {"unreadable"};
    Type1Program program;
    Type1Private info;
    std::string why;
    const std::string copy = ps.substr(begin + head.size(), end - begin - head.size());
    if (!read_type1_program(copy, program, why) || !read_type1_private(program.eexec, info, why))
        return {"unreadable"};
    std::set<std::string> names;
    for (const Type1Entry& g : info.charstrings)
        names.emplace(g.key);
    return names;
}

} // namespace

TEST(FontSubsets, ChosenPerMapLineAndEncoding)
{
    const Type1Parts font = type1_parts(sample_type1_recipe());
    const std::string pfb = pfb_file(font);
    const std::set<std::string> all = {".notdef", "A", "B", "C", "D", "X", "e", "acute", "eacute"};
    std::string enc = "/encqtest [";
    for (int code = 0; code < 256; ++code)
        enc += code == 'A' ? " /B" : code == 'e' ? " /e" : code == 0xE9 ? " /eacute" : " /.notdef";
    enc += " ] def\n";
    struct Case {
        const char* what;
        std::string map_line;
        std::vector<std::string> options;
        std::string font_file;
        std::set<std::string> glyphs;
        std::string err;
        bool figure = false;   // a figure sets text in the font
    };
    const std::string reencoded = "qtest QuillTest \"encqtest ReEncodeFont\" <qtest.enc <qtest.pfb\n";
    const Case cases[] = {
        {"encoding file", reencoded, {"-j"}, pfb, {".notdef", "B", "e", "eacute", "acute"}, ""},
        {"slanted too", "qtest QuillTest \".2 SlantFont encqtest ReEncodeFont 1.1 ExtendFont\" <qtest.enc <qtest.pfb\n",
         {"-j"}, pfb, {".notdef", "B", "e", "eacute", "acute"}, ""},
        {"built-in encoding", "qtest QuillTest <qtest.pfb\n", {"-j"}, pfb, {".notdef", "A", "e"}, ""},
        {"PFA file", "qtest QuillTest <qtest.pfb\n", {"-j"}, pfa_file(font), {".notdef", "A", "e"}, ""},
        {"off", reencoded, {"-j", "-j0"}, pfb, all, ""},
        {"unknown encoding", "qtest QuillTest \"encother ReEncodeFont\" <qtest.enc <qtest.pfb\n", {"-j"}, pfb, all,
         "quill: font file qtest.pfb sent whole: unknown encoding encother\n"},
        {"other instructions", "qtest QuillTest \"/Encoding get\" <qtest.pfb\n", {"-j"}, pfb, all,
         "quill: font file qtest.pfb sent whole: map instructions \"/Encoding get\" not understood\n"},
        {"asked for as a header", reencoded, {"-j", "-h", "qtest.pfb"}, pfb, all, ""},
        {"malformed", reencoded, {"-j"}, pfb.substr(0, pfb.size() - 300), {"unreadable"},
         "quill: font file qtest.pfb sent whole: segment longer than the file\n"
         "quill: premature EOF in MS-DOS font file\n"},
        {"a figure's font", reencoded, {"-j"}, pfb, all, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("qtest.pfb", c.font_file);
        dir.write("qtest.enc", enc);
        dir.write("psfonts.map", c.map_line);
        dir.write("qtest.tfm", TfmWriter()
                                   .character('A', fix_word(0.6))
                                   .character('e', fix_word(0.5))
                                   .character(0xE9, fix_word(0.5))
                                   .bytes());
        DviWriter dvi;
        dvi.preamble().bop(1).fnt_def(0, "qtest", 10 << 16).fnt(0).set("Ae\xE9");
        if (c.figure)
            dvi.special("psfile=fig.ps");
        dvi.eop().postamble();
        dir.write("fig.ps", "%!PS-Adobe-2.0 EPSF-2.0\n%%BoundingBox: 0 0 10 10\n%*Font: qtest 9.96264 9.96264 41:8\n");
        dir.write("doc.dvi", dvi.bytes());
        ProgramRun run{.args = {"-q"}, .directory = dir.path, .env = {{"TEXFONTS", ".;"}}};
        run.args.insert(run.args.end(), c.options.begin(), c.options.end());
        run.args.insert(run.args.end(), {"doc", "-o", "doc.ps"});
        ProgramResult r = run_program(run);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(glyphs_sent(read_file(dir.path / "doc.ps")), c.glyphs);
    }
}

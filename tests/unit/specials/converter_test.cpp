// Picture converters run through the shell: their output lands inside the
// figure frame, and file names reach them as single words whatever they
// hold.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/settings.h"
#include "base/string_pool.h"
#include "output/document.h"
#include "output/headers.h"
#include "output/primitives.h"
#include "support/ghostscript.h"
#include "support/in_process.h"
#include "support/scoped.h"
#include "support/section_head.h"
#include "support/special_pages.h"
#include "output/output_part.h"
#include "support/test_run.h"

namespace fs = std::filesystem;

namespace {

// Logs its arguments as <word> and writes a box of 72 x 36 big points with
// the comment "% converted <file>" to the output file, or to its standard
// output when it has none. With a file "break-output" beside it, it puts a
// directory where the output was.
const char* const fake_converter = R"sh(#!/bin/sh
here=$(dirname "$0")
for word in "$@"; do printf '<%s>' "$word"; done >> "$here/log"
printf '\n' >> "$here/log"
if [ $# -ge 3 ]; then
  printf '0 0 72 36 rectfill %% converted %s\n' "$(basename "$2")" >> "$3"
  if [ -e "$here/break-output" ]; then rm -f "$3"; mkdir "$3"; fi
else
  printf '0 0 72 36 rectfill %% converted %s\n' "$(basename "$2")"
fi
)sh";

struct Converters {
    TempDir bin;
    std::string path = bin.path.string() + ":" + std::getenv("PATH");
    ScopedEnv env{"PATH", path.c_str()};
    Converters()
    {
        for (const char* name : {"iff2ps", "tek2ps"}) {
            fs::path p = bin.write(name, fake_converter);
            fs::permissions(p, fs::perms::owner_all);
        }
    }
    std::string log() { return fs::exists(bin.path / "log") ? read_file(bin.path / "log") : ""; }
};

// What lies between @setspecial and @endspecial.
std::string frame_contents(const std::string& ps)
{
    size_t begin = ps.find("@setspecial");
    size_t end = ps.find("@endspecial", begin);
    if (begin == std::string::npos || end == std::string::npos)
        return "no frame";
    return ps.substr(begin + 11, end - begin - 11);
}

// The standard output goes to a file for the lifetime of the object.
struct StdoutToFile {
    int saved;
    explicit StdoutToFile(const fs::path& file)
    {
        std::fflush(stdout);
        saved = dup(1);
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        close(fd);
    }
    ~StdoutToFile()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

} // namespace

using Converter = QuillTest;

TEST_F(Converter, AppendsToTheOutputFile)
{
    Converters converters;
    SpecialOutput file;
    file.dir.write("pic.iff", "picture");
    file.dir.write("plot.tek", "plot");
    file.open();
    file.begin_page();
    settings.quiet = false;   // the converted file is shown in brackets
    Outcome o = capture([] {
        output_special("ifffile=pic.iff");
        output_special("tekfile=plot.tek hsize=10");
        output_special("psfile=plot.tek ifffile=pic.iff");   // the last file keyword's converter
        output_special("ifffile=nope.iff");
    });
    file.end_page();
    std::string ps = file.finish();
    const std::string dir = file.dir.path.string();
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, " [" + dir + "\\pic.iff] [" + dir + "\\plot.tek]\nquill: More than one \\special psfile given; "
                     "pic.iff ignored\n [" + dir + "\\plot.tek] couldn't open nope.iff\n");
    const std::string out = file.file.string();
    EXPECT_EQ(converters.log(), "<-f><" + dir + "/pic.iff><" + out + ">\n<-f><" + dir + "/plot.tek><" + out +
                                    ">\n<-f><" + dir + "/plot.tek><" + out + ">\n");
    size_t at = ps.find("%%Page:");
    for (const char* contents : {"\n0 0 72 36 rectfill % converted pic.iff\n ",
                                 "\n0 0 72 36 rectfill % converted plot.tek\n ",
                                 "\n0 0 72 36 rectfill % converted plot.tek\n ", " "}) {
        at = ps.find("@beginspecial", at);
        ASSERT_NE(at, std::string::npos) << ps;
        EXPECT_EQ(frame_contents(ps.substr(at)), contents) << ps;
        at += 1;
    }
    Rendering r = render_pbm(file.file, 300, 300, 612, 792);
    EXPECT_TRUE(r.ok()) << r.log;
}

// Names with the shell's special characters reach the converter whole and
// run nothing.
TEST_F(Converter, FileNamesAreQuoted)
{
    Converters converters;
    SpecialOutput file;
    ScopedDirectory here(file.dir.path);
    const char* const names[] = {
        "a;touch pwned1.iff", "$(touch pwned2).iff", "`touch pwned3`.iff", "it's |touch pwned4.iff",
        "x && touch pwned5 #.iff", "-rf.iff", "new\nline >pwned6.iff",
    };
    std::string expected_log;
    for (const char* name : names) {
        file.dir.write(name, "picture");
        expected_log += "<-f><" + file.dir.path.string() + "/" + name + "><" + file.file.string() + ">\n";
    }
    file.open();
    file.begin_page();
    Outcome o = capture([&] {
        for (const char* name : names)
            output_special(std::string("ifffile=\"") + name + "\"");
    });
    file.end_page();
    std::string ps = file.finish();
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(converters.log(), expected_log);
    for (const auto& entry : fs::directory_iterator(file.dir.path))
        EXPECT_TRUE(entry.path().filename().string().rfind("pwned", 0) != 0) << entry.path();
    EXPECT_NE(ps.find("% converted it's |touch pwned4.iff"), std::string::npos) << ps;
}

// Writing to the standard output, ours is flushed before the converter
// writes to the same stream, and the converter's PostScript starts on a
// line of its own: the page runs and shows the converted box.
TEST_F(Converter, StandardOutput)
{
    Converters converters;
    SpecialOutput file(144);
    file.dir.write("pic.iff", "picture");
    test_run.facts.output_name = storage.string_pool.empty_string;
    fs::path captured = file.dir.path / "stdout.ps";
    {
        StdoutToFile redirect(captured);
        for (const char* prologue : {"tex.pro", "special.pro"})
            add_header(run_parts(test_run), prologue);
        open_output(run_parts(test_run), 0);
        write_section_head("(test.dvi)");
        page_begin(run_parts(test_run));
        test_run.output.positions.cur_h = 200;
        test_run.output.positions.cur_v = 600;
        output_special("ifffile=pic.iff");
        page_end(run_parts(test_run));
        write_section_trailer();
    }
    std::string ps = read_file(captured);
    EXPECT_EQ(frame_contents(ps.substr(ps.find("%%Page:"))), "\n0 0 72 36 rectfill % converted pic.iff\n ") << ps;
    EXPECT_EQ(converters.log(), "<-f><" + file.dir.path.string() + "/pic.iff>\n");
    Rendering r = render_pbm(captured, 144, 144, 612, 792);
    ASSERT_TRUE(r.ok()) << r.log;
    ASSERT_EQ(r.pages.size(), 1u);
    // 72 x 36 big points above the reference point, device pixel (344, 744).
    const Bitmap& page = r.pages[0];
    EXPECT_EQ(page.count_black(345, 744 - 72 + 1, 344 + 144 - 1, 743), 142 * 70);
    EXPECT_LE(page.count_black(), 146 * 74);
}

TEST_F(Converter, OutputCannotBeReopened)
{
    Converters converters;
    converters.bin.write("break-output", "");
    SpecialOutput file;
    file.dir.write("pic.iff", "picture");
    file.open();
    Outcome o = capture([] { output_special("ifffile=pic.iff"); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! couldn't reopen PostScript file\n");
    EXPECT_EQ(test_run.output.output_state.stream, nullptr);
}

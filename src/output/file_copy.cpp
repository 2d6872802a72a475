#include "output/file_copy.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "config/path_search.h"
#include "fonts/font_subsets.h"
#include "output/headers.h"
#include "output/primitives.h"

namespace {

// Writes copied characters and remembers the last one, so that the copy can
// be ended with exactly one line end.
struct CopyOutput {
    int last = '\n';
    void put(int c)
    {
        out_char(c);
        last = c;
    }
    void put(const std::string& text)
    {
        for (char c : text)
            put(static_cast<unsigned char>(c));
    }
};

// Reads a little-endian 32-bit number; false at the end of the file.
bool read_le32(File& f, unsigned long& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        int c = file_getc(f);
        if (c == EOF)
            return false;
        value |= static_cast<unsigned long>(c) << (8 * i);
    }
    return true;
}

// MS-DOS font files: segments of text (carriage returns become newlines)
// and of binary data (written as lines of 76 hexadecimal digits). The file
// is read on, as binary, from the handle the search opened, which is the
// right file however the search found it.
void copy_pfb(FileHandle& f, CopyOutput& out)
{
    f->text = false;   // past the first byte, read as binary
    for (;;) {
        int type = file_getc(*f);
        if (type == 1 || type == 2) {
            unsigned long length;
            if (!read_le32(*f, length)) {
                report_error("premature EOF in MS-DOS font file");
                return;
            }
            if (type == 2)
                out.put('\n');
            int digits = 0;
            for (; length > 0; --length) {
                int c = file_getc(*f);
                if (c == EOF) {
                    report_error("premature EOF in MS-DOS font file");
                    break;
                }
                if (type == 1) {
                    out.put(c == '\r' ? '\n' : c);
                    continue;
                }
                out.put(hex_digits[c >> 4]);
                out.put(hex_digits[c & 15]);
                digits += 2;
                if (digits == 76) {
                    out.put('\n');
                    digits = 0;
                }
            }
        } else if (type == 3) {
            return;
        } else {
            report_error("saw type other than 1, 2, or 3 in MS-DOS font file");
        }
        int next = file_getc(*f);
        if (next == EOF)
            return;
        if (next != 128) {
            report_error("saw non-MSDOS header in MSDOS font file");
            return;
        }
    }
}

// The PostScript part of an MS-DOS EPS file (one with a binary preview):
// its start and length, from the file's header.
bool dos_eps_part(const std::string& found, long& start, long& end)
{
    FileHandle f = open_file(found, "rb");
    unsigned char head[4];
    unsigned long offset, length;
    if (!f || file_read(head, 4, *f) != 4 || head[1] != 0xD0 || head[2] != 0xD3 ||
        head[3] != 0xC6 || !read_le32(*f, offset) || !read_le32(*f, length))
        return false;
    start = static_cast<long>(offset);
    end = static_cast<long>(offset + length);
    return true;
}

// Plain text, read in text mode up to an optional end position.
class TextCopy {
public:
    TextCopy(File& f, long end, CopyOutput& out) : f_(f), end_(end), out_(out) {}
    void run();

private:
    // A character as read; at the end position or the end of the file, EOF.
    int raw()
    {
        if (end_ >= 0 && file_tell(f_) >= end_)
            return EOF;
        return file_getc(f_);
    }
    // A character with a carriage return taken as a newline, except the
    // very first one of the file.
    int next()
    {
        int c = raw();
        if (c == '\r' && !first_)
            c = '\n';
        first_ = false;
        return c;
    }
    void put(int c)
    {
        if (c != 4)   // control-D would end the job on a serial printer
            out_.put(c);
    }
    void run_removing_comments();
    void run_keeping_comments();
    void begin_binary_line(const std::string& line);
    void copy_binary(long long count);

    File& f_;
    long end_;
    CopyOutput& out_;
    bool first_ = true;
};

void TextCopy::run()
{
    if (settings.remove_comments)
        run_removing_comments();
    else
        run_keeping_comments();
}

// Lines that begin with "%%" or "%!" are dropped; other comments stay.
// Binary sections are still recognized: their "%%BeginBinary:" and
// "%%EndBinary" lines are kept, since they are what tells a reader of the
// output that the bytes between them are data.
void TextCopy::run_removing_comments()
{
    int prev = '\n';
    for (int c; (c = next()) != EOF; prev = c) {
        if (c != '%' || prev != '\n') {
            put(c);
            continue;
        }
        int d = next();
        if (d != '%' && d != '!') {
            put('%');
            if (d == EOF)
                return;
            put(d);
            c = d;
            continue;
        }
        std::string line{'%', static_cast<char>(d)};
        int e;
        while ((e = next()) != EOF && e != '\n')
            line += static_cast<char>(e);
        c = '\n';
        if (line.compare(0, 14, "%%BeginBinary:") != 0)
            continue;
        if (e == EOF)
            report_error("! bad BeginBinary line in epsf");
        out_.put(line);
        out_.put('\n');
        begin_binary_line(line);
    }
}

// Counts the bytes announced after "%%BeginBinary:" and copies them.
void TextCopy::begin_binary_line(const std::string& line)
{
    size_t i = 14;
    while (i < line.size() && line[i] == ' ')
        ++i;
    long long count = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        if (count < (1LL << 40))
            count = count * 10 + (line[i] - '0');
    copy_binary(count);
}

// With comments kept, a binary section is recognized by the text
// "\n%%BeginBinary:" as it streams past; a character that does not continue
// the text restarts the comparison without being compared again.
void TextCopy::run_keeping_comments()
{
    static const char key[] = "\n%%BeginBinary:";
    size_t match = 0;
    for (int c; (c = next()) != EOF;) {
        if (c != key[match]) {
            match = 0;
            put(c);
            continue;
        }
        ++match;
        put(c);
        if (key[match])
            continue;
        std::string line = "%%BeginBinary:";
        while ((c = next()) != '\n') {
            if (c == EOF)
                report_error("! bad BeginBinary line in epsf");
            put(c);
            line += static_cast<char>(c);
        }
        put(c);
        begin_binary_line(line);
        match = 1;   // the end of the trailer line counts as the newline
    }
}

// The data bytes unchanged, then one line end if it follows, then the line
// that must begin with "%" (the end comment).
void TextCopy::copy_binary(long long count)
{
    for (; count > 0; --count) {
        int c = raw();
        if (c == EOF)
            report_error("! premature end of file in binary section");
        out_.put(c);
    }
    int c = raw();
    if (c == '\n' || c == '\r') {
        out_.put(c);
        c = raw();
    }
    if (c != '%')
        report_error("! expected to see %%EndBinary at end of data");
    out_.put(c);
    do {
        c = next();
        if (c == EOF)
            report_error("! premature end of file in binary section");
        out_.put(c);
    } while (c != '\n');
}

void show_progress(const char* name)
{
    if (settings.quiet)
        return;
    if (static_cast<int>(std::strlen(name)) + diagnostics.progress_column > 75)
        progress_write("\n");
    progress_write(std::string("<") + name + ">");
    std::fflush(stderr);
}

} // namespace

void copy_file(const char* name)
{
    const CopyMode mode = header_list.copy_mode;
    FileHandle f;
    if (mode == copy_figure) {
        f = search_open(settings.figure_path, name, "r");
        if (!f)
            f = search_open(settings.header_path, name, "r");
        if (!f) {
            report_error(format_text("Couldn't find figure file %s; continuing", name));
            return;
        }
    } else {
        f = search_open(settings.header_path, name, "r");
        if (!f)
            report_error(format_text("! Couldn't find header file %s", name));
    }
    const std::string found = path_search.found_name;
    show_progress(name);
    if (output_state.line_pos != 0)
        out_char('\n');

    // A figure is a document, a font program's header a font, any other
    // header a procedure set.
    const char* font = header_list.header_font_name;
    const char* kind = mode != copy_header ? "Document" : font ? "Font" : "ProcSet";
    const bool comments = !settings.no_comments;
    if (comments) {
        out_text("%%Begin");
        out_text(kind);
        out_text(": ");
        out_line(mode == copy_header && font ? font : name);
    }

    CopyOutput out;
    std::string subset;
    int first = file_getc(*f);
    long start = 0, end = -1;
    if (mode == copy_header && font_subset_text(name, subset)) {
        out.put(subset);
    } else if (first == 128) {
        copy_pfb(f, out);
    } else {
        if (first == 197 && dos_eps_part(found, start, end))
            f = open_file(found, "r");
        else
            start = 0, end = -1;
        if (f && file_seek(*f, start))
            TextCopy(*f, end, out).run();
    }
    if (out.last != '\n')
        out_char('\n');
    output_state.line_pos = 0;
    f.reset();

    if (comments) {
        out_text("%%End");
        out_line(kind);
    }
}

void copy_figure_file(const char* name, bool backquote)
{
    header_list.copy_mode = backquote ? copy_backquoted_figure : copy_figure;
    copy_file(name);
    header_list.copy_mode = copy_header;
}

#include "output/file_copy.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "config/path_search.h"
#include "fonts/font_subsets.h"
#include "output/primitives.h"
#include "config/config_part.h"
#include "output/output_part.h"
#include "fonts/font_part.h"

namespace {

// Writes copied characters and remembers the last one, so that the copy can
// be ended with exactly one line end.
struct CopyOutput {
    OutputState& o;
    int last = '\n';
    void put(int c)
    {
        out_char(o, c);
        last = c;
    }
    void put(const std::string& text)
    {
        for (char c : text)
            put(static_cast<unsigned char>(c));
    }
};

// MS-DOS font files: segments of text (carriage returns become newlines)
// and of binary data (written as lines of 76 hexadecimal digits).
void copy_pfb(std::string_view bytes, CopyOutput& out)
{
    size_t at = 1;
    auto next = [&]() -> int { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : EOF; };
    for (;;) {
        int type = next();
        if (type == 1 || type == 2) {
            unsigned long length = 0;
            for (int i = 0; i < 4; ++i) {
                int c = next();
                if (c == EOF) {
                    report_error("premature EOF in MS-DOS font file");
                    return;
                }
                length |= static_cast<unsigned long>(c) << (8 * i);
            }
            if (type == 2)
                out.put('\n');
            int digits = 0;
            for (; length > 0; --length) {
                int c = next();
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
        int following = next();
        if (following == EOF)
            return;
        if (following != 128) {
            report_error("saw non-MSDOS header in MSDOS font file");
            return;
        }
    }
}

// The PostScript part of an MS-DOS EPS file (one with a binary preview):
// its start and length, from the file's header.
bool dos_eps_part(const std::string& bytes, size_t& start, size_t& end)
{
    if (bytes.size() < 12 || static_cast<unsigned char>(bytes[1]) != 0xD0 ||
        static_cast<unsigned char>(bytes[2]) != 0xD3 || static_cast<unsigned char>(bytes[3]) != 0xC6)
        return false;
    auto le32_at = [&](size_t at) {
        unsigned long value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<unsigned long>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        return value;
    };
    unsigned long offset = le32_at(4), length = le32_at(8);
    start = std::min<size_t>(offset, bytes.size());
    end = std::min<size_t>(start + std::min<size_t>(length, bytes.size()), bytes.size());
    return true;
}

// A byte that no PostScript text holds: a control character other than
// the blanks, the line ends, control-D and control-Z.
bool binary_byte(unsigned char c)
{
    return c < 32 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 4 && c != 0x1a;
}

bool starts_with(std::string_view text, std::string_view word)
{
    return text.substr(0, word.size()) == word;
}

// The number of bytes (or lines) a "%%BeginData:" line announces as
// arriving unchanged: numberof [type [Bytes|Lines]]. Whatever the type,
// the data is passed through as it is, since ASCII85 data may hold lines
// that begin with "%%".
struct DataSection {
    long long count = 0;
    bool lines = false;
};

DataSection data_section(std::string_view line)
{
    DataSection section;
    size_t i = line.find(':') + 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        if (section.count < (1LL << 40))
            section.count = section.count * 10 + (line[i] - '0');
    std::string rest(line.substr(i));
    for (char& c : rest)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    section.lines = rest.find("lines") != std::string::npos;
    return section;
}

// Plain text from a buffer, line by line. Line ends are copied as they
// are (a carriage return, a line feed or both). A line that begins with
// "%%" or "%!" is dropped with its line end while comments are removed;
// control-D is dropped everywhere outside data. "%%BeginBinary:" and
// "%%BeginData:" sections are recognised at the start of any line and
// their data copied byte for byte, also while comments are removed (their
// begin and end lines are then kept, since they tell a reader of the
// output that the bytes between them are data).
//
// With probe set, nothing is written: the walk only tells whether the text
// outside data sections holds bytes that no text holds.
class TextCopy {
public:
    TextCopy(std::string_view text, CopyOutput* out) : text_(text), out_(out) {}
    // The whole text copied (or probed); true when a binary byte was seen
    // outside data sections.
    bool run();

private:
    bool at_end() const { return pos_ >= text_.size(); }
    // The length of the line end at position at: 2 for CR LF, 1 for one
    // of them, 0 for none.
    size_t line_end_at(size_t at) const
    {
        if (at >= text_.size())
            return 0;
        if (text_[at] == '\r')
            return at + 1 < text_.size() && text_[at + 1] == '\n' ? 2 : 1;
        return text_[at] == '\n' ? 1 : 0;
    }
    void fatal(const char* message)
    {
        if (out_)
            fatal_error(message);
        broken_ = true;
    }
    void write(std::string_view bytes, bool drop_control_d)
    {
        for (char ch : bytes) {
            auto c = static_cast<unsigned char>(ch);
            if (!out_) {
                binary_ = binary_ || binary_byte(c);
            } else if (!drop_control_d || c != 4) {
                out_->put(c);
            }
        }
    }
    // Copies the line from the current position through its line end.
    void copy_line(bool drop_control_d)
    {
        size_t end = text_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos)
            end = text_.size();
        end += line_end_at(end);
        write(text_.substr(pos_, end - pos_), drop_control_d);
        pos_ = end;
    }
    void copy_data(size_t count)
    {
        if (out_)
            for (char c : text_.substr(pos_, count))
                out_->put(static_cast<unsigned char>(c));
        pos_ += std::min(count, text_.size() - pos_);
    }
    void binary_section(std::string_view line);
    void data_lines(long long count);

    std::string_view text_;
    CopyOutput* out_;
    size_t pos_ = 0;
    bool binary_ = false;
    bool broken_ = false;
};

bool TextCopy::run()
{
    while (!at_end() && !broken_) {
        if (text_[pos_] != '%') {
            copy_line(true);
            continue;
        }
        size_t end = text_.find_first_of("\r\n", pos_);
        std::string_view line = text_.substr(pos_, end == std::string_view::npos ? end : end - pos_);
        if (starts_with(line, "%%BeginBinary:")) {
            if (end == std::string_view::npos) {
                fatal("! bad BeginBinary line in epsf");
                break;
            }
            copy_line(true);
            binary_section(line);
        } else if (starts_with(line, "%%BeginData:")) {
            copy_line(true);
            DataSection section = data_section(line);
            if (section.lines)
                data_lines(section.count);
            else
                copy_data(static_cast<size_t>(section.count));
        } else if (settings.remove_comments && (starts_with(line, "%%") || starts_with(line, "%!"))) {
            pos_ += line.size();
            pos_ += line_end_at(pos_);
        } else {
            copy_line(true);
        }
    }
    return binary_;
}

// The data bytes unchanged, then one line end if it follows (CR LF
// included), then the line that must begin with "%" (the end comment).
// Some programs announce a count that is not the data's (a 1 for a whole
// image): when the count does not end at a "%" line, the data runs up to
// the next line that begins with "%%EndBinary", if there is one.
void TextCopy::binary_section(std::string_view line)
{
    size_t i = 14;
    while (i < line.size() && line[i] == ' ')
        ++i;
    long long count = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        if (count < (1LL << 40))
            count = count * 10 + (line[i] - '0');
    const size_t start = pos_;
    size_t end = std::string_view::npos;
    if (static_cast<unsigned long long>(count) <= text_.size() - start) {
        end = start + static_cast<size_t>(count);
        end += line_end_at(end);
        if (end < text_.size() && text_[end] != '%')
            end = std::string_view::npos;
    }
    if (end == std::string_view::npos) {
        for (size_t at = start; (at = text_.find("%%EndBinary", at)) != std::string_view::npos; ++at)
            if (at == start || text_[at - 1] == '\n' || text_[at - 1] == '\r') {
                end = at;
                break;
            }
    }
    if (end == std::string_view::npos) {
        if (static_cast<unsigned long long>(count) > text_.size() - start)
            fatal("! premature end of file in binary section");
        else
            fatal("! expected to see %%EndBinary at end of data");
        return;
    }
    copy_data(end - start);
    if (at_end()) {
        fatal("! expected to see %%EndBinary at end of data");
        return;
    }
    size_t line_end = text_.find_first_of("\r\n", pos_);
    if (line_end == std::string_view::npos) {
        fatal("! premature end of file in binary section");
        return;
    }
    copy_data(line_end + line_end_at(line_end) - pos_);
}

// Lines of data, each copied through its line end.
void TextCopy::data_lines(long long count)
{
    for (; count > 0 && !at_end(); --count) {
        size_t end = text_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos)
            end = text_.size();
        copy_data(end + line_end_at(end) - pos_);
    }
}

// The bytes of an open file, as they are: no text-mode reading.
std::string read_whole(File& f)
{
    std::string bytes;
    f.text = false;
    char buffer[65536];
    for (size_t n; (n = file_read(buffer, sizeof buffer, f)) > 0;)
        bytes.append(buffer, n);
    return bytes;
}

// What a figure file is when its first bytes say it is a picture or a
// document that a PostScript interpreter cannot run; none otherwise.
const char* non_postscript_kind(std::string_view head)
{
    if (starts_with(head, "\x89PNG"))
        return "PNG";
    if (starts_with(head, "\xFF\xD8\xFF"))
        return "JPEG";
    if (starts_with(head, "GIF87a") || starts_with(head, "GIF89a"))
        return "GIF";
    if (starts_with(head, std::string_view("II*\0", 4)) || starts_with(head, std::string_view("MM\0*", 4)))
        return "TIFF";
    if (starts_with(head, "%PDF-"))
        return "PDF";
    return nullptr;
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

void copy_file(const RunParts& run, const char* name, CopyMode mode, const char* font_name)
{
    FileHandle f;
    if (mode == copy_figure) {
        f = search_open(run.config.path_search, settings.figure_path, name, "r");
        if (!f)
            f = search_open(run.config.path_search, settings.header_path, name, "r");
        if (!f) {
            report_error(format_text("Couldn't find figure file %s; continuing", name));
            return;
        }
    } else {
        f = search_open(run.config.path_search, settings.header_path, name, "r");
        if (!f)
            fatal_error(format_text("! Couldn't find header file %s", name));
    }
    // Files are bytes: no text mode rewrites their line ends or ends them at
    // a control-Z.
    std::string bytes = read_whole(*f);
    const bool unreadable = file_failed(*f);
    f.reset();
    // A file that was found but cannot be read (a directory of that name, a
    // failing disk) is never copied as an empty section.
    if (unreadable) {
        if (mode != copy_header) {
            report_error(format_text("Couldn't read figure file %s; continuing", run.config.path_search.found_name.c_str()));
            return;
        }
        fatal_error(format_text("! Couldn't read header file %s", run.config.path_search.found_name.c_str()));
    }
    if (mode != copy_header) {
        if (const char* kind = non_postscript_kind(bytes)) {
            report_error(format_text("Figure file %s is a %s file, not PostScript; not included", name, kind));
            return;
        }
    }
    show_progress(name);
    if (run.output.output_state.line_pos != 0)
        out_char(run.output.output_state, '\n');

    // A figure is a document, a font program's header a font, any other
    // header a procedure set.
    const char* font = mode == copy_header ? font_name : nullptr;
    const char* kind = mode != copy_header ? "Document" : font ? "Font" : "ProcSet";
    const bool comments = !settings.no_comments;
    if (comments) {
        out_text(run.output.output_state, "%%Begin");
        out_text(run.output.output_state, kind);
        out_text(run.output.output_state, ": ");
        out_line(run.output.output_state, mode == copy_header && font ? font : name);
    }

    CopyOutput out{run.output.output_state};
    std::string subset;
    if (mode == copy_header && font_subset_text(run.fonts, name, subset)) {
        out.put(subset);
    } else if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 128) {
        copy_pfb(bytes, out);
    } else {
        size_t start = 0, end = bytes.size();
        if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 197 && !dos_eps_part(bytes, start, end))
            start = 0, end = bytes.size();
        std::string_view text = std::string_view(bytes).substr(start, end - start);
        // Binary data outside any marked section (as in EPS files written
        // with binary streams) cannot be told from text line by line: such
        // a file is copied exactly as it is.
        if (TextCopy(text, nullptr).run())
            out.put(std::string(text));
        else
            TextCopy(text, &out).run();
    }
    if (out.last != '\n')
        out_char(run.output.output_state, '\n');
    run.output.output_state.line_pos = 0;

    if (comments) {
        out_text(run.output.output_state, "%%End");
        out_line(run.output.output_state, kind);
    }
}

void copy_figure_file(const RunParts& run, const char* name, bool backquote)
{
    copy_file(run, name, backquote ? copy_backquoted_figure : copy_figure);
}

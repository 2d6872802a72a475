#include "driver/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/diagnostics.h"
#include "base/program_identity.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "base/text_reading.h"
#include "config/config_file.h"
#include "config/dimensions.h"
#include "dvi/page_list.h"
#include "output/headers.h"
#include "output/paper_choice.h"

namespace {

const char* const usage_lines[] = {
    "    Usage: quill [options] filename[.dvi]",
    "a*  Conserve memory, not time      y # Multiply by dvi magnification",
    "b # Page copies, for posters e.g.  A   Print only odd (TeX) pages",
    "c # Uncollated copies              B   Print only even (TeX) pages",
    "d # Debugging                      C # Collated copies",
    "e # Maxdrift value                 D # Resolution",
    "f*  Run as filter                  E*  Try to create EPSF",
    "h f Add header file                F*  Send control-D at end",
    "i*  Separate file per section      K*  Pull comments from inclusions",
    "k*  Print crop marks               M*  Don't make fonts",
    "l # Last page                      N*  No structured comments",
    "m*  Manual feed                    O c Set/change paper offset",
    "n # Maximum number of pages        P s Load $s.cfg",
    "o f Output file                    R   Run securely",
    "p # First page                     S # Max section size in pages",
    "q*  Run quietly                    T c Specify desired page size",
    "r*  Reverse order of pages         U*  Disable string param trick",
    "s*  Enclose output in save/restore V*  Send downloadable PS fonts as PK",
    "t s Paper format                   X # Horizontal resolution",
    "x # Override dvi magnification     Y # Vertical resolution",
    "j*  Download only glyphs used      Z*  Compress bitmap fonts",
    "    # = number   f = file   s = string  * = suffix, `0' to turn off",
    "    c = comma-separated dimension pair (e.g., 3.2in,-32.1cm)",
};

} // namespace

namespace {

// A page option "[=]number[.number]": how many numbers were read.
int read_page_option(const char* text, int* page, int* sequence)
{
    if (*text == '=') {
        settings.absolute_pages = true;
        ++text;
    }
    long first = 0;
    if (!read_number(text, &first))
        return 0;
    *page = static_cast<int>(first);
    long second = 0;
    if (*text == '.') {
        ++text;
        if (read_number(text, &second)) {
            *sequence = static_cast<int>(second);
            return 2;
        }
    }
    return 1;
}

struct OptionPass {
    const Words& words;
    size_t index;       // the word being processed
    const char* own;    // the text after the option letter

    // The option's value: its own text, else the next word (consumed).
    const char* value()
    {
        if (*own)
            return own;
        if (index + 1 < words.size())
            return words[++index].c_str();
        return nullptr;
    }

    // A flag option: on, unless its own text begins with "0".
    bool flag() const { return own[0] != '0'; }

    // Reads a number into *field; no value at all leaves it unchanged.
    // Returns false when the value is not a number.
    bool number(int* field)
    {
        const char* text = value();
        if (!text)
            return true;
        long n;
        if (!read_number(text, &n))
            return false;
        *field = static_cast<int>(n);
        return true;
    }
};

} // namespace

namespace {

void number_in_range(OptionPass& pass, int* field, int low, int high, const char* message)
{
    int n = *field;
    if (!pass.number(&n) || n < low || n > high)
        fatal_error(message);
    *field = n;
}

void page_option(OptionPass& pass, int* page, int* sequence, bool* given, const char* message)
{
    const char* text = pass.value();
    if (!text)
        text = "";
    int read = read_page_option(text, page, sequence);
    if (read == 0)
        fatal_error(message);
    if (read == 1)
        *sequence = 0;
    *given = true;
}

void process_p_option(OptionPass& pass)
{
    char second = pass.own[0];
    if (second == 'p') {
        pass.own += 1;
        const char* text = pass.value();
        if (parse_page_list(text ? text : "") != 0)
            fatal_error("! Bad page list specifier (-pp).");
        settings.page_list_given = true;
    } else if (second == 'j' || second == 'v') {
        pass.own += 1;
        if (*pass.own == '=' || *pass.own == ':')
            pass.own += 1;
        const char* text = pass.value();
        settings.mfjob_name = new_string(text ? text : "");
    } else {
        page_option(pass, &settings.first_page, &settings.first_page_seq,
                    &settings.first_page_given, "! Bad first page option (-p).");
    }
}

void process_option(OptionPass& pass, char letter)
{
    switch (letter) {
    case '-':
        settings.prompt_for_options = true;
        break;
    case '?':
        print_banner();
        print_usage();
        break;
    case 'a': settings.conserve_memory = pass.flag(); break;
    case 'A': settings.odd_pages_only = true; break;
    case 'B': settings.even_pages_only = true; break;
    case 'b': {
        int n = settings.page_copies;
        if (!pass.number(&n))
            fatal_error("! Bad number of page copies option (-b).");
        if (n < 1 || n > 1000)
            fatal_error("! can only print one to a thousand page copies");
        settings.page_copies = n;
        break;
    }
    case 'c':
        if (!pass.number(&settings.copies))
            fatal_error("! Bad number of copies option (-c).");
        break;
    case 'C':
        if (!pass.number(&settings.collated_copies))
            fatal_error("! Bad number of collated copies option (-C).");
        break;
    case 'd': {
        int n = static_cast<int>(settings.debug_flags);
        if (!pass.number(&n))
            fatal_error("! Bad debug option (-d).");
        settings.debug_flags = static_cast<unsigned>(n);
        break;
    }
    case 'D': {
        int n = settings.h_dpi;
        number_in_range(pass, &n, 10, 10000, "! Bad dpi parameter (-D).");
        settings.h_dpi = settings.v_dpi = n;
        break;
    }
    case 'X': number_in_range(pass, &settings.h_dpi, 10, 10000, "! Bad dpi parameter (-D)."); break;
    case 'Y': number_in_range(pass, &settings.v_dpi, 10, 10000, "! Bad dpi parameter (-D)."); break;
    case 'e': {
        int n = settings.max_drift;
        if (!pass.number(&n) || n < 0)
            fatal_error("! Bad maxdrift option (-e).");
        settings.max_drift = settings.v_max_drift = n;
        break;
    }
    case 'E': settings.try_epsf = pass.flag(); break;
    case 'f':
        settings.filter_mode = pass.flag();
        if (settings.filter_mode)
            settings.output_name = string_pool.empty_string;
        settings.printer_chosen = true;
        settings.send_control_d = false;
        break;
    case 'F': settings.send_control_d = pass.flag(); break;
    case 'h':
    case 'H': {
        const char* name = pass.value();
        if (name && std::strcmp(name, "-") == 0)
            settings.no_headers = true;
        else if (name && *name)
            add_header(name);
        break;
    }
    case 'i': settings.separate_files = pass.flag(); break;
    case 'j': settings.subset_fonts = pass.flag(); break;
    case 'k': settings.crop_marks = pass.flag(); break;
    case 'K': settings.remove_comments = pass.flag(); break;
    case 'l':
        page_option(pass, &settings.last_page, &settings.last_page_seq,
                    &settings.last_page_given, "! Bad last page option (-l).");
        break;
    case 'm': settings.manual_feed = pass.flag(); break;
    case 'M': settings.no_font_making = pass.flag(); break;
    case 'n':
        if (!pass.number(&settings.max_pages))
            fatal_error("! Bad number of pages option (-n).");
        break;
    case 'N': settings.no_comments = pass.flag(); break;
    case 'o': {
        const char* name = pass.own;
        if (!*name && pass.index + 1 < pass.words.size() && pass.words[pass.index + 1][0] != '-')
            name = pass.words[++pass.index].c_str();
        settings.output_name = new_string(name);
        settings.printer_chosen = true;
        settings.send_control_d = false;
        break;
    }
    case 'O': {
        const char* text = pass.value();
        parse_dimension(text ? text : "", &settings.h_offset, &settings.v_offset);
        break;
    }
    case 'p': process_p_option(pass); break;
    case 'P': {
        const char* name = pass.value();
        settings.printer_name = new_string(name ? name : "");
        settings.printer_chosen = true;
        read_printer_config(nullptr);
        break;
    }
    case 'q':
    case 'Q': settings.quiet = pass.flag(); break;
    case 'r': settings.reverse_order = pass.flag(); break;
    case 'R': settings.secure = true; break;
    case 's': settings.safety_enclosure = pass.flag(); break;
    case 'S':
        if (!pass.number(&settings.max_section_pages))
            fatal_error("! Bad section size arg (-S).");
        break;
    case 't': {
        const char* name = pass.value();
        set_landscape_from_name(settings, name ? name : "");
        break;
    }
    case 'T': {
        const char* text = pass.value();
        parse_dimension(text ? text : "", &settings.paper_width, &settings.paper_height);
        if (settings.landscape) {
            report_error(landscape_conflict);
            settings.landscape = false;
        }
        break;
    }
    case 'U': settings.disable_string_trick = pass.flag(); break;
    case 'V': settings.ps_fonts_as_pk = pass.flag(); break;
    case 'x':
    case 'y': {
        int n = settings.mag;
        number_in_range(pass, &n, 10, 100000, "! Bad magnification parameter (-x).");
        settings.mag = n;
        settings.mag_override = letter == 'x' ? 1 : -1;
        break;
    }
    case 'Z': settings.compress_fonts = pass.flag(); break;
    default:
        fatal_error("! Bad option, not one of acdefhiklmnopqrstxCDEFKMNOPSTUXYZ?");
    }
}

void set_input_name(const std::string& word)
{
    if (*settings.input_name)
        fatal_error("! Two input file names specified.");
    settings.input_name = pool_write(word + ".dvi");
}

} // namespace

void read_early_debug(const Words& words)
{
    if (words.size() < 2 || words[1].compare(0, 2, "-d") != 0)
        return;
    const char* text = words[1].c_str() + 2;
    if (!*text && words.size() > 2)
        text = words[2].c_str();
    long n = 0;
    settings.debug_flags = read_number(text, &n) ? static_cast<unsigned>(n) : 0;
}

void process_option_words(const Words& words)
{
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.empty() || word[0] != '-') {
            set_input_name(word);
            continue;
        }
        OptionPass pass{words, i, word.c_str() + (word.size() > 1 ? 2 : 1)};
        process_option(pass, word.size() > 1 ? word[1] : '\0');
        i = pass.index;
    }
}

void print_banner()
{
    std::fprintf(stderr, "This is %s\n", banner_text().c_str());
}

void print_usage()
{
    std::fprintf(stderr, "quill for POSIX systems, converting TeX DVI files to PostScript\n\n");
    for (const char* line : usage_lines)
        std::fprintf(stderr, " %s\n", line);
}

Words read_options_from_terminal(const std::string& invocation_name)
{
    write_note("Options: ");
    char line[256];
    Words words{invocation_name};
    if (!std::fgets(line, sizeof line, stdin))
        return words;
    // The answer holds at most 255 characters; the rest of a longer line goes.
    if (!std::strchr(line, '\n'))
        for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        }
    std::string_view rest(line);
    while (words.size() <= 30) {
        size_t start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos)
            break;
        size_t end = rest.find_first_of(" \n", start);
        words.emplace_back(rest.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end);
    }
    return words;
}

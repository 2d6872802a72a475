/*
 * Makes a missing bitmap font by building a shell command from a template. make_font checks the
 * font name and expands the template, taken from MAKETEXPK unless secure, else the built-in one.
 * It then runs the command with an environment describing this run, logs it to missfont.log when
 * font making is off, or writes a job entry. magstep_size and font_magnification give a resolution
 * as a magstep of the base when one matches.
 */
#include "fonts/font_making.h"
#include "config/config_part.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "config/resident_fonts.h"
#include "base/diagnostics.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "platform/file_names.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "fonts/font_part.h"


namespace {

const char* command_template(FontPart& fonts)
{
    // The template is chosen once and cached; later changes to MAKETEXPK are not seen.
    if (!fonts.font_making.command_template) {
        const char* variable = settings.secure ? nullptr : env_value("MAKETEXPK");
        fonts.font_making.command_template = variable ? new_string(variable) : built_in_font_command;
    }
    return fonts.font_making.command_template;
}

// What the font maker needs to know of this run, handed to the command
// through its environment: the programs beside this one come first in
// PATH, and the maker gets the TFM and header paths and the font's map line
// as this run has them (the line is empty when the map has none, so that
// the maker does not look in the maps itself).
std::vector<EnvChange> command_environment(FontPart& fonts, const char* font_name)
{
    const char* path = env_value("PATH");
    std::vector<EnvChange> changes{
        {"PATH", program_directory() + ":" + (path ? path : "/usr/local/bin:/usr/bin:/bin")},
        {"QUILL_TFM_PATH", settings.tfm_path},
        {"QUILL_HEADER_PATH", settings.header_path},
        {"QUILL_FONT_MAP_LINE", ""},
    };
    if (const ResidentFont* entry = find_resident(fonts.config->resident_fonts, font_name))
        changes.back().value = map_line_of(*entry);
    return changes;
}

void log_command(FontPart& fonts, const std::string& command)
{
    // The log is opened once; log_tried keeps a failed open from being retried.
    if (!fonts.font_making.log_tried) {
        fonts.font_making.log_tried = true;
        fonts.font_making.log_file = open_file("missfont.log", "a");
        if (fonts.font_making.log_file)
            std::fputs("Appending font creation commands to missfont.log\n", stderr);
    }
    if (fonts.font_making.log_file) {
        std::fprintf(fonts.font_making.log_file->fp, "%s\n", command.c_str());
        std::fflush(fonts.font_making.log_file->fp);
    }
}

} // namespace

// Accepts "cmr10" and "a+b.x"; rejects "", ".x", "-x" and any name with a space or other character
// outside letters, digits, "-", "_", "." and "+".
bool plain_font_name(const char* name)
{
    if (!*name || *name == '.' || *name == '-')
        return false;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.' && c != '+')
            return false;
    }
    return true;
}

// Returns the rounded base × 1.2^(|n|/2), divided for negative n. An odd step contributes √1.2 ≈
// 1.0954451, and whole groups of 8 steps contribute 1.2^4 = 2.0736. For n = 3 at base 300: 300 ×
// 1.0954451 × 1.2 + 0.5 ≈ 394.86, giving 394. For n = -2: 300 / 1.2 + 0.5, giving 250.
int magstep_size(int n, int base_dpi)
{
    int m = n < 0 ? -n : n;
    float f = 1.0f;
    if (m % 2) {
        f = 1.0954451f;
        --m;
    }
    while (m > 8) {
        f = f * 2.0736f;
        m -= 8;
    }
    while (m > 0) {
        f = f * 1.2f;
        m -= 2;
    }
    const float size = n < 0 ? static_cast<float>(base_dpi) / f + 0.5f : static_cast<float>(base_dpi) * f + 0.5f;
    return static_cast<int>(size);
}

double font_magnification(int dpi, int base_dpi)
{
    if (base_dpi <= 0)
        return 1;
    int n = 0;
    bool found = dpi == base_dpi;
    const int step = dpi < base_dpi ? -1 : 1;
    // Walks magsteps outward in the direction of dpi and stops when one rounds to dpi, when a size
    // passes dpi, or at ±40. For 360 at base 300: step 1 gives 329 and step 2 gives 360, so mag is
    // 1.2. For 301, step 1 gives 329, which passes 301, so the result is 301 / 300.
    for (int k = step; !found && k >= -40 && k <= 40; k += step) {
        int size = magstep_size(k, base_dpi);
        if (size == dpi) {
            found = true;
            n = k;
        } else if (step < 0 ? size < dpi : size > dpi) {
            break;
        }
    }
    if (!found)
        return static_cast<double>(dpi) / base_dpi;
    int m = n < 0 ? -n : n;
    // The magnification is recomputed in double from the step count rather than taken from the
    // rounded float size.
    double mag = m % 2 ? 1.095445115 : 1.0;
    for (m -= m % 2; m > 0; m -= 2)
        mag *= 1.2;
    return n < 0 ? 1 / mag : mag;
}

std::string font_command(const char* command_template, const char* font_name, int dpi, int base_dpi)
{
    const char* mode = settings.mf_mode;
    std::string command;
    bool mode_placed = false;
    // Escapes are case-insensitive. Any other character after "%" is copied, so "%%" gives "%",
    // and a lone "%" at the end is dropped.
    for (const char* p = command_template; *p; ++p) {
        if (*p != '%') {
            command += *p;
            continue;
        }
        if (!*++p)
            break;
        switch (std::tolower(static_cast<unsigned char>(*p))) {
        case 'n': command += shell_word(font_name); break;
        case 'd': command += std::to_string(dpi); break;
        case 'b': command += std::to_string(base_dpi); break;
        case 'm': command += format_text("%12.9f", font_magnification(dpi, base_dpi)); break;
        case 'o':
            command += shell_word(mode ? mode : "default");
            mode_placed = true;
            break;
        default: command += *p;
        }
    }
    // A set mode that the template never places is appended as a last word.
    if (mode && !mode_placed)
        command += " " + shell_word(mode);
    return command;
}

void make_font(FontPart& fonts, const char* font_name, int dpi, int base_dpi)
{
    const bool to_job_file = settings.mfjob_name && !settings.no_font_making;
    // The plain-name check is skipped only when a job file is written, since then no shell command
    // runs.
    if (!to_job_file && !plain_font_name(font_name)) {
        report_error(format_text("Font name %s is not plain (letters, digits, - _ . + and not first . or -); "
                                 "no font made",
                                 font_name));
        return;
    }
    const std::string command = command_as_run(font_command(command_template(fonts), font_name, dpi, base_dpi));
    if (!settings.quiet && !settings.mfjob_name) {
        // Ends a partly written progress line, so the command starts on its own line.
        if (diagnostics.progress_column > 0)
            std::fputc('\n', stderr);
        diagnostics.progress_column = 0;
        std::fprintf(stderr, "- %s\n", command.c_str());
    }
    if (!settings.no_font_making) {
        if (settings.mfjob_name)
            write_mfjob_entry(fonts, font_name, base_dpi > 0 ? static_cast<double>(dpi) / base_dpi : 1.0);
        else
            run_command(command, command_environment(fonts, font_name));
    } else {
        log_command(fonts, command);
    }
}

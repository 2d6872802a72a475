// The job file for a font generator: the fonts that were not found, with
// their magnifications, for the user to make after this run.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/path_search.h"
#include "base/diagnostics.h"
#include "base/settings.h"
#include "fonts/font_making.h"
#include "fonts/font_part.h"
#include "config/config_part.h"

namespace {

// The longest part of the first PK path entry that makes the output
// directory.
constexpr size_t directory_entry_limit = 127;

// The output directory: the first entry of the PK path with its format
// letters put the way the font generator reads them.
std::string job_directory()
{
    std::string entry(settings.pk_path);
    entry = entry.substr(0, std::min(entry.find(';'), directory_entry_limit));
    std::string directory;
    for (size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] != '%' || i + 1 == entry.size()) {
            directory += entry[i];
            continue;
        }
        const char letter = entry[++i];
        switch (letter) {
        case 'b': directory += std::to_string(settings.h_dpi); break;
        case 'd': directory += "@Rr"; break;
        case 'f': directory += "@f"; break;
        case 'm': directory += settings.mf_mode ? settings.mf_mode : "default"; break;
        case 'p': directory += "pk"; break;
        case '%': directory += '%'; break;
        default:
            std::fprintf(stderr, "Unknown option %%%c in pk path\n", letter);
            directory += '%';
            directory += letter;
        }
    }
    return directory;
}

void open_job_file(FontPart& fonts)
{
    const std::string directory = job_directory();
    fonts.font_making.job_file = traced_open(fonts.config->path_search, settings.mfjob_name, "w");
    FILE* job = fonts.font_making.job_file ? fonts.font_making.job_file->fp : nullptr;
    if (!job)
        return;
    const char* mode = settings.mf_mode ? settings.mf_mode : "default";
    std::fputs("input[pintox];\n{\ndriver=quill;\n", job);
    if (settings.h_dpi == settings.v_dpi)
        std::fprintf(job, "mode=%s[%d];\n", mode, settings.h_dpi);
    else
        std::fprintf(job, "mode=%s[%d %d];\n", mode, settings.h_dpi, settings.v_dpi);
    std::fprintf(job, "output=pk[%s];\n", directory.c_str());
}

// A name that the job file's syntax would take for more than a name.
bool fits_job_syntax(const char* name)
{
    for (const char* p = name; *p; ++p)
        if (static_cast<unsigned char>(*p) <= ' ' || *p == 127 || std::strchr(";{}[]=", *p))
            return false;
    return *name != '\0';
}

} // namespace

void write_mfjob_entry(FontPart& fonts, const char* font_name, double mag)
{
    if (!fonts.font_making.job_file_tried) {
        fonts.font_making.job_file_tried = true;
        open_job_file(fonts);
    }
    if (!fonts.font_making.job_file)
        return;
    if (!fits_job_syntax(font_name)) {
        report_error(format_text("Font name %s not written to %s", font_name, settings.mfjob_name));
        return;
    }
    std::fprintf(fonts.font_making.job_file->fp, "{font=%s; mag=%f;}\n", font_name, mag);
    std::fprintf(stderr, "Appending {font=%s; mag=%f;} to %s\n", font_name, mag, settings.mfjob_name);
}

bool close_mfjob_file(FontPart& fonts)
{
    if (!fonts.font_making.job_file)
        return false;
    std::fputs("}\n", fonts.font_making.job_file->fp);
    file_close(fonts.font_making.job_file);
    return true;
}

/*
 * Finds a font's outline for the font maker and loads it into memory. find_outline looks the font
 * up in the resident-font map first; when the map line has a download list, from_map_line loads
 * the first encoding file and the first other file from that list, and builds the matrix from the
 * line's instructions. When the map has no line, or the line has no download list, font_name.pfb
 * and then font_name.otf are tried. Every file is looked for along the header path only, and any
 * failure ends the run through fatal_error.
 */
#include "mkpk/font_source.h"

#include <cstdlib>
#include <sstream>
#include <strings.h>
#include <vector>

#include "config/path_search.h"
#include "config/resident_fonts.h"
#include "base/diagnostics.h"
#include "base/settings.h"
#include "platform/file_names.h"
#include "config/config_part.h"

namespace {

// The whole of a file found along the header path; none when it is not
// found.
bool read_header_file(PathSearch& search, const std::string& name, std::string& bytes, std::string& found)
{
    FileHandle f = search_open(search, settings.header_path, name.c_str(), "rb");
    if (!f)
        return false;
    // The name in native form, as messages print it.
    found = native_name(search.found_name);
    bytes.clear();
    char buffer[65536];
    // Reads 64 KiB at a time until file_read returns 0, so a file of any size is read whole.
    while (size_t n = file_read(buffer, sizeof buffer, *f))
        bytes.append(buffer, n);
    return true;
}

bool is_encoding_file(const std::string& name)
{
    // Case does not matter, and a name that is nothing but ".enc" is not taken as an encoding
    // file.
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".enc") == 0;
}

// The files of a map line's download list, in order.
std::vector<std::string> download_files(const char* download)
{
    std::vector<std::string> files;
    // A null list gives no files; words are split at white space.
    std::istringstream words(download ? download : "");
    for (std::string word; words >> word;)
        files.push_back(word);
    return files;
}

void read_encoding(ConfigPart& config, const std::string& name, OutlineSource& source)
{
    std::string text, found;
    if (!read_header_file(config.path_search, name, text, found))
        fatal_error(format_text("! Encoding file %s not found along the header path", name.c_str()));
    if (!parse_encoding(text, source.encoding))
        fatal_error(format_text("! No encoding vector in %s", found.c_str()));
    source.re_encoded = true;
}

void from_map_line(ConfigPart& config, const ResidentFont& entry, OutlineSource& source)
{
    for (const std::string& file : download_files(entry.download)) {
        if (is_encoding_file(file)) {
            // Only the first encoding file is read: from "a.enc b.enc f.pfb", a.enc and f.pfb are
            // loaded.
            if (!source.re_encoded)
                read_encoding(config, file, source);
        } else if (source.outline_name.empty()) {
            if (!read_header_file(config.path_search, file, source.outline_bytes, source.outline_name))
                fatal_error(format_text("! Font file %s of font %s not found along the header path", file.c_str(),
                                         entry.tex_name));
        }
    }
    if (source.outline_name.empty())
        fatal_error(format_text("! The map line of font %s names no outline file", entry.tex_name));
    source.matrix = instruction_matrix(entry.instructions);
}

} // namespace

FontMatrix instruction_matrix(const char* instructions)
{
    FontMatrix m;
    std::istringstream words(instructions ? instructions : "");
    double number = 0;
    bool have_number = false;
    for (std::string word; words >> word;) {
        // The number comes from the word before the keyword: with the identity matrix, "0.167
        // SlantFont" makes xy 0.167, and "0.8 ExtendFont" makes xx 0.8.
        if (have_number && word == "SlantFont") {
            m.xy += number * m.yy;
            m.xx += number * m.yx;
        } else if (have_number && word == "ExtendFont") {
            m.xx *= number;
            m.xy *= number;
        }
        char* end = nullptr;
        number = std::strtod(word.c_str(), &end);
        // Only a word that parses in full counts as a number, so "0.5x" does not, and after a
        // keyword have_number is false: "0.2 SlantFont SlantFont" slants only once.
        have_number = end && *end == '\0' && end != word.c_str();
    }
    return m;
}

OutlineSource find_outline(ConfigPart& config, const char* font_name)
{
    OutlineSource source;
    const ResidentFont* entry = find_resident(config.resident_fonts, font_name);
    // A map line without a download list falls through to the files named after the font.
    if (entry && entry->download) {
        from_map_line(config, *entry, source);
        return source;
    }
    for (const char* extension : {".pfb", ".otf"})
        if (read_header_file(config.path_search, std::string(font_name) + extension, source.outline_bytes, source.outline_name))
            return source;
    fatal_error(format_text("! No outline for font %s: no map line names one, and neither %s.pfb nor %s.otf "
                             "is on the header path",
                             font_name, font_name, font_name));
    return source;
}

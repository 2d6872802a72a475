/*
 * Plans and makes Type 1 font subsets: after every section is scanned, plan_font_subsets walks the
 * font uses, and plan_use gives each Type 1 file that a used resident font downloads one
 * SubsetPlan, holding the glyph names its codes reach through the map line's encoding. A planning
 * pass reads each file once into a shared cache and sorts the files into Type 1 programs and
 * encoding files. Later, font_subset_text makes each plan's subset on its first request through
 * make_subset and hands back the text or false.
 */
#include "fonts/font_subsets.h"
#include "config/config_part.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "config/path_search.h"
#include "config/resident_fonts.h"
#include "fonts/font_encoding.h"
#include "fonts/font_part.h"
#include "fonts/ps_tokens.h"
#include "fonts/type1_program.h"
#include "fonts/type1_subset.h"


namespace {

// A header file's bytes, found along the header path; false when missing.
bool read_header_file(PathSearch& search, const std::string& name, std::string& bytes)
{
    FileHandle f = search_open(search, settings.header_path, name.c_str(), "rb");
    if (!f)
        return false;
    bytes.clear();
    char buffer[65536];
    for (size_t n; (n = file_read(buffer, sizeof buffer, *f)) > 0;)
        bytes.append(buffer, n);
    return true;
}

std::vector<std::string> download_files(const ResidentFont& entry)
{
    std::vector<std::string> files;
    // The download field is split at each single blank; a null or empty field gives no files.
    for (const char* p = entry.download; p && *p;) {
        const char* end = std::strchr(p, ' ');
        files.emplace_back(p, end ? end : p + std::strlen(p));
        p = end ? end + 1 : p + std::strlen(p);
    }
    return files;
}

bool is_number(std::string_view token)
{
    if (token.empty())
        return false;
    for (char c : token)
        if (!std::strchr("0123456789.-+", c))
            return false;
    return true;
}

// The name of the encoding vector that the map line's instructions put on
// the font ("" for none); false when they do something else than
// re-encoding, slanting and extending.
bool reencoding_of(const char* instructions, std::string& vector)
{
    vector.clear();
    PsTokens tokens{instructions ? instructions : ""};
    std::string_view previous;
    // For ".167 SlantFont XEnc ReEncodeFont" the number and SlantFont pass, XEnc passes because
    // the word after it is ReEncodeFont, and vector becomes XEnc; "/X findfont" fails at its first
    // word.
    for (std::string_view t; !(t = tokens.next()).empty(); previous = t) {
        if (t == "ReEncodeFont") {
            // A literal starting with '/', a number or no word at all before ReEncodeFont makes
            // the line not understood.
            if (previous.empty() || is_number(previous) || previous[0] == '/')
                return false;
            vector = std::string(previous);
        } else if (t != "SlantFont" && t != "ExtendFont" && !is_number(t)) {
            // A word that is not an instruction is the operand of the
            // next one; only ReEncodeFont takes one.
            std::string_view next_token = PsTokens{tokens.text, tokens.pos}.next();
            if (next_token != "ReEncodeFont")
                return false;
        }
    }
    return true;
}

// Plans one use: the glyph names of its codes go to each font program it
// downloads, or the programs are marked to go whole.
void plan_use(FontPart& fonts, const FontUse& use, const std::set<std::string>& downloaded_only,
              std::map<std::string, std::string>& bytes_of)
{
    const ResidentFont& entry = *use.font->resident;
    std::vector<std::string> programs;
    std::vector<FontEncoding> encodings;
    for (const std::string& file : download_files(entry)) {
        // The cache lives for one planning pass, so a file shared by several fonts or sizes is
        // searched and read once; a missing file is cached as empty bytes.
        auto [it, fresh] = bytes_of.emplace(file, std::string{});
        if (fresh && !read_header_file(fonts.config->path_search, file, it->second))
            it->second.clear();
        FontEncoding encoding;
        if (looks_like_type1(it->second))
            programs.push_back(file);
        else if (read_encoding_file(it->second, encoding))
            encodings.push_back(std::move(encoding));
    }
    std::string vector, whole;
    const FontEncoding* encoding = nullptr;
    if (!reencoding_of(entry.instructions, vector)) {
        whole = std::string("map instructions \"") + entry.instructions + "\" not understood";
    } else if (!vector.empty()) {
        // When several encoding files carry the wanted name, the last one listed wins.
        for (const FontEncoding& e : encodings)
            if (e.name == vector)
                encoding = &e;
        if (!encoding)
            whole = "unknown encoding " + vector;
    }
    for (const std::string& file : programs) {
        // The plan is created on first use and shared by every use that downloads this file, so
        // glyph names from all sizes and sections gather in one set.
        SubsetPlan& plan = fonts.font_subsets.plans[file];
        // Once any use sets whole_silently, make_subset sends the file whole, whatever later uses
        // add.
        if (!downloaded_only.count(file) || use.figures) {
            plan.whole_silently = true;
            continue;
        }
        if (!whole.empty()) {
            plan.whole_reason = whole;
            continue;
        }
        FontEncoding builtin;
        const FontEncoding* e = encoding;
        if (!e) {
            Type1Program program;
            std::string why;
            // Without a ReEncodeFont vector, codes map through the program's own built-in
            // encoding.
            if (!read_type1_program(bytes_of[file], program, why) || !read_builtin_encoding(program.clear, builtin)) {
                plan.whole_reason = "unknown encoding of the font";
                continue;
            }
            e = &builtin;
        }
        for (int code = 0; code < 256; ++code)
            if (use.codes.contains(code))
                plan.glyphs.insert(e->glyphs[code]);
    }
}

void make_subset(FontPart& fonts, const char* name, SubsetPlan& plan)
{
    // made is set before any work, so the decision and its warning come at most once per file.
    plan.made = true;
    if (plan.whole_silently)
        return;
    if (!plan.whole_reason.empty()) {
        report_error(format_text("font file %s sent whole: %s", name, plan.whole_reason.c_str()));
        return;
    }
    std::string bytes, why;
    Type1SubsetResult result;
    // The file is read again here, because the planning cache lived only for plan_font_subsets.
    if (!read_header_file(fonts.config->path_search, name, bytes) || !subset_type1(bytes, plan.glyphs, result, why)) {
        report_error(format_text("font file %s sent whole: %s", name, why.c_str()));
        return;
    }
    if (debugging(debug_fonts))
        std::fprintf(stderr, "Font file %s: %zu glyphs, %zu subroutines%s, %zu of %zu bytes.\n", name,
                     result.glyphs, result.subrs, result.all_subrs ? " (all)" : "", result.text.size(),
                     bytes.size());
    plan.text = std::move(result.text);
    plan.subset = true;
}

} // namespace

void plan_font_subsets(FontPart& fonts, const std::vector<FontUse>& uses, const std::set<std::string>& downloaded_only)
{
    std::map<std::string, std::string> bytes_of;
    for (const FontUse& use : uses)
        if (use.font->resident && use.font->resident->download)
            plan_use(fonts, use, downloaded_only, bytes_of);
}

bool font_subset_text(FontPart& fonts, const char* name, std::string& text)
{
    // A header without a plan gives false and is copied whole, with no warning.
    auto found = fonts.font_subsets.plans.find(name);
    if (found == fonts.font_subsets.plans.end())
        return false;
    SubsetPlan& plan = found->second;
    if (!plan.made)
        make_subset(fonts, name, plan);
    if (plan.subset)
        text = plan.text;
    return plan.subset;
}

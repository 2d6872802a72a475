/*
 * Finds where the lmodern fonts are installed and reads character widths out of their TFM metric
 * files. lmodern_widths finds the file through lmodern_directory, then takes table offsets from
 * the TFM's leading length halfwords.
 */
#include "support/lmodern.h"

#include "support/programs.h"

namespace fs = std::filesystem;

fs::path lmodern_directory(const char* kind)
{
    // Each subdirectory of the kind directory is tried in iteration order, and the first that
    // holds an lm subdirectory wins; a missing root only sets error, so the loop is empty and the
    // result is an empty path.
    const fs::path root = fs::path("/usr/share/texmf/fonts") / kind;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root, error))
        if (fs::is_directory(entry.path() / "lm"))
            return entry.path() / "lm";
    return {};
}

std::map<int, int32_t> lmodern_widths(const char* font)
{
    std::map<int, int32_t> widths;
    const fs::path file = lmodern_directory("tfm") / (std::string(font) + ".tfm");
    if (!fs::exists(file))
        return widths;
    const std::string tfm = read_file(file);
    // Reads past the end give zero instead of failing, so a truncated file yields missing or zero
    // widths rather than an exception.
    auto byte = [&](size_t at) { return at < tfm.size() ? static_cast<unsigned char>(tfm[at]) : 0u; };
    auto pair = [&](size_t at) { return static_cast<int>(byte(at) << 8 | byte(at + 1)); };
    auto quad = [&](size_t at) {
        return static_cast<int32_t>(byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3));
    };
    // lf, lh, bc, ec, then the header, the char_info words and the widths.
    const int lh = pair(2), bc = pair(4), ec = pair(6);
    // The char_info words follow the six length halfwords (24 bytes) and lh header words; with lh
    // 18 they start at byte 4 * 24 = 96.
    const size_t char_info = 4 * (6 + static_cast<size_t>(lh));
    const size_t width_table = char_info + 4 * static_cast<size_t>(ec - bc + 1);
    for (int code = bc; code <= ec; ++code)
        if (unsigned index = byte(char_info + 4 * static_cast<size_t>(code - bc)))
            widths[code] = quad(width_table + 4 * index);
    return widths;
}

#include "platform/file_names.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef QUILL_DATA_SUBDIR
#define QUILL_DATA_SUBDIR "share/quill"
#endif

namespace fs = std::filesystem;

std::string program_directory()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::string data_directory()
{
    std::error_code ec;
    fs::path dir = program_directory();
    if (fs::is_directory(dir / QUILL_DATA_SUBDIR, ec))
        return (dir / QUILL_DATA_SUBDIR).string();
    return (dir.parent_path() / QUILL_DATA_SUBDIR).string();
}

std::string pk_cache_directory()
{
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        return std::string(cache) + "/quill/pk";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.cache/quill/pk";
    return {};
}

std::string drive_directory(char letter)
{
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    std::string variable = std::string("QUILL_DRIVE_") + upper;
    if (const char* value = std::getenv(variable.c_str()); value && *value)
        return value;
    static const std::string data = data_directory();
    return data + "/drive/" + lower;
}

bool has_drive_letter(std::string_view name)
{
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

namespace {

// The directories that the program names with a drive letter of its own
// and that lie elsewhere on this system, whatever the drives stand for.
struct BuiltInDirectory {
    std::string_view name;          // lower case, "\" between directories
    std::string (*directory)();     // the native directory it stands for
};

constexpr BuiltInDirectory built_in_directories[] = {
    {built_in_data_directory, data_directory},
    {built_in_cache_directory, pk_cache_directory},
};

// The length of the built-in directory that begins the name (letters in
// either case, either separator), or 0.
size_t built_in_prefix(std::string_view name, std::string_view directory)
{
    if (name.size() < directory.size())
        return 0;
    for (size_t i = 0; i < directory.size(); ++i) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        if (c != directory[i] && !(c == '/' && directory[i] == '\\'))
            return 0;
    }
    if (name.size() > directory.size() && name[directory.size()] != '\\' && name[directory.size()] != '/')
        return 0;
    return directory.size();
}

} // namespace

std::string native_name(std::string_view name)
{
    std::string result;
    if (has_drive_letter(name)) {
        size_t length = 0;
        for (const BuiltInDirectory& d : built_in_directories) {
            if ((length = built_in_prefix(name, d.name)) != 0) {
                result = d.directory();
                name.remove_prefix(length);
                break;
            }
        }
        if (!length) {
            result = drive_directory(name[0]);
            name.remove_prefix(2);
            if (name.empty() || (name[0] != '\\' && name[0] != '/'))
                result += '/';
        }
    }
    // The rest in one piece, then its separators turned: one append
    // instead of one per character (every file search comes here).
    const size_t rest = result.size();
    result.append(name);
    std::replace(result.begin() + static_cast<std::ptrdiff_t>(rest), result.end(), '\\', '/');
    return result;
}

#include "platform/file_names.h"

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

std::string installation_directory()
{
    std::error_code ec;
    fs::path dir = program_directory();
    if (fs::is_directory(dir / "drive", ec))
        return dir.string();
    fs::path installed = dir.parent_path() / QUILL_DATA_SUBDIR;
    if (fs::is_directory(installed / "drive", ec))
        return installed.string();
    return dir.string();
}

std::string drive_directory(char letter)
{
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    std::string variable = std::string("QUILL_DRIVE_") + upper;
    if (const char* value = std::getenv(variable.c_str()); value && *value)
        return value;
    static const std::string install = installation_directory();
    return install + "/drive/" + lower;
}

bool has_drive_letter(std::string_view name)
{
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

std::string native_name(std::string_view name)
{
    std::string result;
    if (has_drive_letter(name)) {
        result = drive_directory(name[0]);
        name.remove_prefix(2);
        if (name.empty() || (name[0] != '\\' && name[0] != '/'))
            result += '/';
    }
    for (char c : name)
        result += c == '\\' ? '/' : c;
    return result;
}

/*
 * Gives the program the environment, the working directory, directory listings and the local time;
 * a directory named in program form passes through native_name before opendir, and a listed
 * entry's name is joined to that native name when it has to be looked up again.
 */
#include "platform/system.h"

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_names.h"

const char* env_value(const char* name)
{
    return std::getenv(name);
}

std::string current_directory()
{
    char buffer[4096];
    // A failed getcwd, including a working directory longer than the 4096-byte buffer, gives ".".
    if (!getcwd(buffer, sizeof buffer))
        return ".";
    return buffer;
}

std::vector<DirEntry> list_directory(std::string_view directory)
{
    std::vector<DirEntry> entries;
    std::string native = native_name(directory);
    DIR* dir = opendir(native.c_str());
    if (!dir)
        return entries;
    while (dirent* entry = readdir(dir)) {
        DirEntry e;
        e.name = entry->d_name;
        if (entry->d_type == DT_DIR) {
            e.is_directory = true;
        } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st;
            std::string full = native + "/" + e.name;
            e.is_directory = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(e));
    }
    closedir(dir);
    return entries;
}

std::tm local_time_now()
{
    std::time_t now = std::time(nullptr);
    std::tm result{};
    localtime_r(&now, &result);
    return result;
}

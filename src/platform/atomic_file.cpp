/*
 * Creates directory trees and writes whole files. The bytes go to a hidden temporary beside the
 * target, which is written, given the usual permissions and synced, then renamed over the target.
 * Any failure leaves a reason in error and removes the temporary.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

bool make_directories(const std::string& directory, std::string& error)
{
    std::error_code ec;
    fs::create_directories(directory, ec);
    // Success is judged by the directory existing afterwards, so an existing directory counts even
    // when ec holds an error.
    if (fs::is_directory(directory))
        return true;
    error = ec ? ec.message() : "not a directory";
    return false;
}

namespace {

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // A partial write continues with the rest, and EINTR retries. A write of zero bytes counts
        // as failure.
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

mode_t usual_permissions()
{
    // The umask can only be read by setting it, so the old mask is restored at once.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool write_file_atomically(const std::string& file, std::string_view bytes, std::string& error)
{
    fs::path target(file);
    // A hidden name in the same directory, so that the rename stays on one
    // file system and no search takes the unfinished file for a font.
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp replaces the X's in the string itself, so temporary then names the created file.
    // That file is created with mode 0600, hence the fchmod.
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    error.clear();
    if (!write_all(fd, bytes) || fchmod(fd, usual_permissions()) != 0 || fsync(fd) != 0)
        error = std::strerror(errno);
    // A close error is kept only when nothing failed earlier.
    if (close(fd) != 0 && error.empty())
        error = std::strerror(errno);
    if (error.empty() && std::rename(temporary.c_str(), file.c_str()) != 0)
        error = std::strerror(errno);
    if (error.empty())
        return true;
    unlink(temporary.c_str());
    return false;
}

#include "support/lmodern.h"

namespace fs = std::filesystem;

fs::path lmodern_directory(const char* kind)
{
    const fs::path root = fs::path("/usr/share/texmf/fonts") / kind;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root, error))
        if (fs::is_directory(entry.path() / "lm"))
            return entry.path() / "lm";
    return {};
}

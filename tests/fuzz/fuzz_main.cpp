// The libFuzzer program of one target (QUILL_FUZZ_TARGET names it). Its
// limits are given to libFuzzer ahead of the command line's flags, which
// may override them: the input size, the time for one input, the memory,
// the target's dictionary; and a report of every input slower than a second.
// Each input runs in the fixture directory (run_in_fixture).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_fixture.h"
#include "fuzz/fuzz_targets.h"

namespace {

const FuzzTarget& this_target()
{
    static const FuzzTarget* target = find_fuzz_target(QUILL_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "no fuzz target %s\n", QUILL_FUZZ_TARGET);
        std::abort();
    }
    return *target;
}

// The flag with its path made absolute, for a flag that names where faults
// go by a relative path; else empty.
std::string absolute_artifact_flag(std::string_view flag)
{
    for (std::string_view name : {"-artifact_prefix=", "-exact_artifact_path="}) {
        if (!flag.starts_with(name))
            continue;
        std::string_view path = flag.substr(name.size());
        if (path.empty() || path.front() == '/')
            return {};
        // The prefix may end in a separator, which must stay.
        return std::string(name) + (std::filesystem::current_path() / std::string(path)).string();
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const FuzzTarget& t = this_target();
    static std::vector<std::string> flags{
        "-max_len=" + std::to_string(t.max_len),
        "-timeout=" + std::to_string(t.timeout),
        "-rss_limit_mb=" + std::to_string(fuzz_rss_limit_mb),
        "-malloc_limit_mb=" + std::to_string(fuzz_malloc_limit_mb),
        "-report_slow_units=1",
        std::string("-dict=") + QUILL_SOURCE_DIR + "/tests/fuzz/dict/" + t.dict,
    };
    // Each input runs in the fixture directory, and a fault is written out
    // while it runs: a relative artifact path is made absolute from where
    // the program started, else the failing input would land (or fail to
    // land) in the fixture directory.
    for (int i = 1; i < *argc; ++i)
        if (std::string absolute = absolute_artifact_flag((*argv)[i]); !absolute.empty())
            flags.push_back(absolute);
        else
            flags.push_back((*argv)[i]);
    static std::vector<char*> words;
    words.push_back((*argv)[0]);
    for (std::string& f : flags)
        words.push_back(f.data());
    words.push_back(nullptr);
    *argc = static_cast<int>(words.size()) - 1;
    *argv = words.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    run_in_fixture(this_target().entry, data, size);
    return 0;
}

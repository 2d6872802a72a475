// Every input kept for a fuzz target, the faults once found
// (tests/fuzz/regressions/<target>/) and the seeds (tests/fuzz/corpus/<target>/),
// fed through the target's entry as the fuzzer feeds it: in the sanitizer
// build a fault shows as a sanitizer report, in every build as an
// exception that the run does not catch. Compiled into both test programs:
// each runs the targets of its own special dispatch.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/program_identity.h"
#include "fuzz/fuzz_fixture.h"
#include "fuzz/fuzz_targets.h"
#include "support/in_process.h"
#include "support/programs.h"

namespace fs = std::filesystem;

namespace {

bool runs_here(const FuzzTarget& t)
{
    return t.alternative == (std::string(special_dispatch_name()) == "alternative");
}

std::vector<fs::path> inputs_of(const std::string& kind, const FuzzTarget& t)
{
    std::vector<fs::path> files;
    fs::path dir = fs::path(QUILL_SOURCE_DIR) / "tests/fuzz" / kind / t.name;
    if (fs::is_directory(dir))
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void feed(const FuzzTarget& t, const fs::path& file)
{
    SCOPED_TRACE(file.string());
    const std::string bytes = read_file(file);
    ASSERT_LE(bytes.size(), t.max_len) << "longer than the fuzzer tries";
    ::testing::internal::CaptureStdout();   // the notes of the runs
    // In the fixture directory, as the fuzzer runs it: the log of missing
    // fonts stays out of the build directory.
    Outcome o = capture(
        [&] { run_in_fixture(t.entry, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); });
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(o.exit_code, 0) << "the entry lets the run's end through";
}

} // namespace

using FuzzRegressions = QuillTest;

TEST_F(FuzzRegressions, FoundFaultsStayFixed)
{
    for (const FuzzTarget& t : fuzz_targets())
        if (runs_here(t))
            for (const fs::path& file : inputs_of("regressions", t))
                feed(t, file);
}

TEST_F(FuzzRegressions, EverySeedRuns)
{
    for (const FuzzTarget& t : fuzz_targets())
        if (runs_here(t)) {
            std::vector<fs::path> seeds = inputs_of("corpus", t);
            EXPECT_FALSE(seeds.empty()) << t.name << " has seeds";
            for (const fs::path& file : seeds)
                feed(t, file);
        }
}

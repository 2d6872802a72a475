#include "support/in_process.h"

#include <cstdlib>

#include "base/diagnostics.h"
#include "driver/run.h"
#include "support/programs.h"
#include "support/test_run.h"

void QuillTest::SetUp()
{
    // Fonts are never made into, nor found in, the user's own cache.
    setenv("XDG_CACHE_HOME", test_font_cache, 1);
    fresh_test_run("quill");
}

Outcome capture(const std::function<void()>& code)
{
    Outcome outcome;
    ::testing::internal::CaptureStderr();
    try {
        code();
    } catch (const RunExit& end) {
        outcome.exit_code = end.code;
    }
    outcome.err = ::testing::internal::GetCapturedStderr();
    return outcome;
}

Outcome run_words(const std::vector<std::string>& words)
{
    std::vector<std::string> all{"quill"};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& w : all)
        argv.push_back(w.data());
    Outcome outcome;
    ::testing::internal::CaptureStderr();
    // In the test's run, made fresh, so that the test can look at it after.
    fresh_test_run();
    outcome.exit_code = run_quill_on(test_run, static_cast<int>(argv.size()), argv.data());
    outcome.err = ::testing::internal::GetCapturedStderr();
    return outcome;
}

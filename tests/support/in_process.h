// Running pieces of the program inside the test process.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/run.h"
#include "support/test_run.h"

// Each test starts from the state of a freshly started program, with a
// fresh test_run.
class QuillTest : public ::testing::Test {
protected:
    void SetUp() override;
};

struct Outcome {
    int exit_code = 0;   // 0 when the code returned normally
    std::string err;     // what it wrote to the error stream
};

// Runs code, catching the end of the run, and captures the error stream.
Outcome capture(const std::function<void()>& code);

// Runs the whole program in-process on the given words (after "quill"), in
// test_run made fresh, which the test may look at afterwards.
Outcome run_words(const std::vector<std::string>& words);

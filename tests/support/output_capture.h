// Catching what the output primitives write, in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "output/primitives.h"
#include "output/output_part.h"
#include "support/test_run.h"

// Points the output at a memory buffer for the lifetime of the object.
struct OutputCapture {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = nullptr;

    OutputCapture()
    {
        stream = open_memstream(&buffer, &size);
        test_run.output.output_state.stream = stream;
    }
    ~OutputCapture()
    {
        if (test_run.output.output_state.stream == stream) {
            flush_output(test_run.output.output_state);
            test_run.output.output_state.stream = nullptr;
        }
        std::fclose(stream);
        std::free(buffer);
    }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Everything written so far.
    std::string text()
    {
        if (test_run.output.output_state.stream == stream)
            flush_output(test_run.output.output_state);
        std::fflush(stream);
        return std::string(buffer, size);
    }
};

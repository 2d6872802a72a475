// Catching what the output primitives write, in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "output/primitives.h"
#include "output/output_part.h"

// Points the output at a memory buffer for the lifetime of the object.
struct OutputCapture {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = nullptr;

    OutputCapture()
    {
        stream = open_memstream(&buffer, &size);
        ::output.output_state.stream = stream;
    }
    ~OutputCapture()
    {
        if (::output.output_state.stream == stream) {
            flush_output();
            ::output.output_state.stream = nullptr;
        }
        std::fclose(stream);
        std::free(buffer);
    }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Everything written so far.
    std::string text()
    {
        if (::output.output_state.stream == stream)
            flush_output();
        std::fflush(stream);
        return std::string(buffer, size);
    }
};

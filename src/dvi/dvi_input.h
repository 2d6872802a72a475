// The DVI file being read.
#pragma once

#include <string>

#include "platform/file_io.h"

struct DviInput {
    FileHandle dvi_file;            // opened by the run; must be positionable
    std::string preamble_comment;   // at most 255 characters
    int cur_page_number = 0;        // \count0 of the page whose bop was read last
};

extern DviInput dvi_input;

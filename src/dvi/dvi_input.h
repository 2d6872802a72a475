// The DVI file being read.
#pragma once

#include "platform/file_io.h"

struct DviInput {
    FileHandle dvi_file;   // opened by the run; must be positionable
};

extern DviInput dvi_input;

// The output of one run: the output buffer and positions, the document's
// structure, the paper chosen, the prologue headers, the fonts of included
// PostScript and the numbering of output files. One part of the run state
// (dvi/run_state.h), made fresh with it.
#pragma once

#include "base/output_names.h"
#include "base/settings.h"
#include "config/config_part.h"
#include "fonts/font_part.h"
#include "output/document.h"
#include "output/headers.h"
#include "output/included_fonts.h"
#include "output/paper_choice.h"
#include "output/primitives.h"
#include "output/run_parts.h"

struct OutputPart {
    OutputState output_state;
    PositionState positions;
    DocumentState document;
    PaperChoice paper_choice;
    HeaderList header_list;
    IncludedFonts included_fonts;
    OutputNumbering output_numbering;
};


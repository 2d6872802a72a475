// The fonts of one run: descriptors and their tables, PK and virtual-font
// loading, font making, glyph storage and re-packing, the libraries, the
// download, the printer-memory budget and the planned subsets. One part of
// the run state (dvi/run_state.h), made fresh with it.
#pragma once

#include "config/config_part.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_costs.h"
#include "fonts/font_desc.h"
#include "fonts/font_download.h"
#include "fonts/font_libraries.h"
#include "fonts/font_making.h"
#include "fonts/font_subsets.h"
#include "fonts/glyph_repack.h"
#include "fonts/pk_font.h"
#include "fonts/raster_pool.h"
#include "fonts/resolution.h"

struct FontPart {
    FontTables font_tables;
    KnownSizes known_sizes;
    PkState pk_state;
    FontMaking font_making;
    RasterPool raster_pool;
    RepackState repack_state;
    FontLibraries font_libraries;
    DownloadState download_state;
    FontBudget font_budget;
    FontSubsets font_subsets;
    // The configuration that fonts are found by (the path search, the
    // resident-font map): the run's configuration part, which the Run
    // that holds both points at.
    ConfigPart* config = nullptr;
    // The DVI input whose preamble values (conversions, the size tolerance,
    // the magnification) font sizes and widths are computed with: the
    // run's, which the Run points at.
    const DviInput* dvi_input = nullptr;
};

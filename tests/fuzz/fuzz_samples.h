// Small valid files of every kind the fuzz targets read, made by the test
// writers: the fixed files of the fuzz fixture (fonts, pictures, a figure,
// a header, a font map, a configuration) and the seeds of the corpora.
//
// The fixture's fonts, all 10pt at 300 dpi:
//   fa   PK and TFM, characters A B a L (big, long form) 200 (extended form)
//   fb   TFM only: loaded as metrics when its PK file is not found
//   fl   PK in the font library lib.fli (at 300 and 600 dpi), and TFM
//   fv   virtual font over fa and fb
//   pr   resident, through the font map psfonts.map (TFM pr.tfm, font file pr.pfa)
//   cmr10 TFM, what stands in for any missing metrics
// and pic.pcx, pic.msp, pic.bmp, fig.ps (a figure with a bounding box),
// head.pro (a header), config.ps (papers, memory and the library).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct NamedFile {
    std::string name;
    std::string bytes;
};

// The files of the fixture directory; dir is that directory (the
// configuration names the library's directory).
std::vector<NamedFile> fixture_files(const std::string& dir);

// The seeds of a target's corpus (names without directories); empty for a
// target with none.
std::vector<NamedFile> seed_files(std::string_view target);

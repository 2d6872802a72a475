// The fuzz targets. Each entry feeds one input to the real code in this
// process, from the state of a freshly started run, and catches the end of
// the run (RunExit) as the program does; whatever else goes wrong (a
// sanitizer report, an exception the program does not catch) is a fault.
// The libFuzzer programs (fuzz_main.cpp) and the regression test of the
// ordinary test suite call the same entries.
//
// What an input is, per target:
//   dvi          one option byte, then a DVI file, converted by the whole
//                program with the fixture's fonts and its short
//                stand-ins for the prologues (bits of the option
//                byte: 1 -a, 2 -Z, 4 -r, 8 -E, 16 -i -S 1, 32 -pp 1:2,-3
//                -n 3, 64 -d 255 -k -s, 128 -D 600)
//   tfm          a TFM file, loaded as the metrics of a bitmap and of a
//                resident font
//   pk           a PK file, loaded, charged, downloaded, then re-packed
//                (-Z) and downloaded again
//   vf           a VF file, loaded
//   font_library a font library: its directory read, then each of its
//                first fonts loaded out of it
//   config       a configuration file, then the font maps it names
//   font_map     a font map; each of its fonts then made resident and
//                downloaded
//   special      special texts separated by zero bytes: each through the
//   special_alt  scan time, then each at output time (the standard and the
//                alternative dispatch)
//   picture      a PCX, MSP or BMP file placed by ky:graph
//   dimension    a text for the dimension parser (-O, -T, papersize=)
//   page_list    a text for the page-list parser (-pp)
//   figure       one option byte, then a figure file copied into the
//                output (bits of the option byte: 1 -K, 2 -N, 4 a name
//                with a backquote)
//   header       one option byte, then a header file, measured and copied
//                into the output (bits: 1 -K, 2 -N, 4 a font's program)
//   subset       a Type 1 font file (PFB or PFA), cut to a few glyphs by the
//                subsetter; also read as an encoding file
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

using FuzzEntry = void (*)(const uint8_t* data, size_t size);

struct FuzzTarget {
    const char* name;       // of the program and of corpus/, dict/ and regressions/ below tests/fuzz
    FuzzEntry entry;
    const char* dict;       // dictionary file in tests/fuzz/dict
    size_t max_len;         // bytes: longer inputs are not tried
    int timeout;            // seconds for one input before it counts as a hang
    bool alternative;       // needs the alternative special dispatch
};

// Limits common to every target: resident memory of the process, and the
// largest single allocation, in megabytes (beyond them libFuzzer reports
// an out-of-memory fault).
constexpr int fuzz_rss_limit_mb = 1024;
constexpr int fuzz_malloc_limit_mb = 256;

std::span<const FuzzTarget> fuzz_targets();
const FuzzTarget* find_fuzz_target(std::string_view name);

void fuzz_dvi(const uint8_t* data, size_t size);
void fuzz_tfm(const uint8_t* data, size_t size);
void fuzz_pk(const uint8_t* data, size_t size);
void fuzz_vf(const uint8_t* data, size_t size);
void fuzz_font_library(const uint8_t* data, size_t size);
void fuzz_config(const uint8_t* data, size_t size);
void fuzz_font_map(const uint8_t* data, size_t size);
void fuzz_special(const uint8_t* data, size_t size);
void fuzz_picture(const uint8_t* data, size_t size);
void fuzz_dimension(const uint8_t* data, size_t size);
void fuzz_page_list(const uint8_t* data, size_t size);
void fuzz_subset(const uint8_t* data, size_t size);
void fuzz_figure(const uint8_t* data, size_t size);
void fuzz_header(const uint8_t* data, size_t size);

// Specials in tests: texts fed to the dispatch as if they stood in the DVI
// file, an output file written as the section output writes it, and pages
// of specials and rules walked by small stand-ins for the page scan and the
// page interpreter.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/programs.h"

class DviWriter;

// The text is read through the DVI byte readers.
void scan_special(const std::string& text, bool page_is_output = true);
void output_special(const std::string& text);

// An output file "out.ps" in a temporary directory. Construct it after the
// run state was reset; it sets quiet, the resolution, the names and a
// header path that finds the directory's files and the build's prologues.
struct SpecialOutput {
    TempDir dir;
    std::filesystem::path file;

    explicit SpecialOutput(int dpi = 300);
    // open_output with these prologues, the literal header specials, the
    // section's @start and the setup.
    void open(const std::vector<std::string>& prologues = {"tex.pro", "special.pro", "color.pro"});
    void begin_page();
    void end_page();
    // Ends the section, finishes the output and returns its text.
    std::string finish();
};

// A DVI file whose pages hold specials, rules (their sizes taken as
// pixels) and movements (pixels too).
class SpecialDocument {
public:
    explicit SpecialDocument(const DviWriter& dvi);
    // The scan's pass over every page: the pages listed (1-based) are
    // scanned, with page_is_output 1, the others skipped.
    void scan(const std::set<int>& output_pages);
    // Writes page n (1-based) as the page interpreter would, from (0, 0).
    void output(int n);

private:
    std::vector<long> bops_;
    void seek_page(int n);
};

// A whole conversion of a DVI file with the fixture's fonts.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fuzz/fuzz_fixture.h"
#include "fuzz/fuzz_targets.h"
#include "support/programs.h"
#include "support/scoped.h"

namespace {

// The options an option byte adds, bit by bit from the lowest.
const std::vector<std::string> option_bits[] = {
    {"-a"}, {"-Z"}, {"-r"}, {"-E"}, {"-i", "-S", "1"}, {"-pp1:2,-3", "-n", "3"}, {"-d", "255", "-k", "-s"},
    {"-D", "600"},
};

// Removes what the run wrote: out.ps, or with -i out.001, out.002 and on
// (numbered from 1 without a gap), so that the next run writes new files
// (see write_input) and a long campaign leaves no files behind; by name,
// which costs far less than listing the directory.
void remove_outputs()
{
    std::remove("out.ps");
    for (int number = 1;; ++number) {
        char name[16];
        std::snprintf(name, sizeof name, "out.%03d", number);
        if (std::remove(name) != 0)
            break;
    }
}

} // namespace

void fuzz_dvi(const uint8_t* data, size_t size)
{
    const uint8_t options = size ? data[0] : 0;
    write_input("fuzz.dvi", data + (size ? 1 : 0), size ? size - 1 : 0);

    // Everything the configuration reads is in the fixture directory (the
    // current one), the prologues in the build's data directory after it.
    // The home directory by its full name: the cache of made fonts in it
    // joins the PK path only so.
    const std::string& dir = fuzz_directory();
    std::vector<std::unique_ptr<ScopedEnv>> environment;
    for (const char* variable : configuration_variables)
        environment.push_back(std::make_unique<ScopedEnv>(variable, nullptr));
    for (const char* variable : {"TEXCONFIG", "TEXFONTS", "VFFONTS", "TEXPICTS", "TEXINPUTS", "TEXPKS"})
        environment.push_back(std::make_unique<ScopedEnv>(variable, "."));
    environment.push_back(std::make_unique<ScopedEnv>("HOME", dir.c_str()));
    environment.push_back(std::make_unique<ScopedEnv>("QUILLHEADERS", ".;"));
    environment.push_back(std::make_unique<ScopedEnv>("PINTOXGRAPH", nullptr));

    // The input and the output by their full names, as a user often gives
    // them (the program adds ".dvi" to the input's name).
    std::vector<std::string> words{"quill", "-q", "-R", "-M", "-o", dir + "/out.ps"};
    for (int bit = 0; bit < 8; ++bit)
        if (options >> bit & 1)
            words.insert(words.end(), option_bits[bit].begin(), option_bits[bit].end());
    words.push_back(dir + "/fuzz");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    run_quill(static_cast<int>(argv.size()), argv.data());
    end_fuzz_run();
    remove_outputs();
}

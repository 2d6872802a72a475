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
void remove_outputs(const std::string& dir)
{
    std::remove((dir + "/out.ps").c_str());
    for (int number = 1;; ++number) {
        char name[16];
        std::snprintf(name, sizeof name, "/out.%03d", number);
        if (std::remove((dir + name).c_str()) != 0)
            break;
    }
}

} // namespace

void fuzz_dvi(const uint8_t* data, size_t size)
{
    const std::string& dir = fuzz_directory();
    const uint8_t options = size ? data[0] : 0;
    std::string input = write_input("fuzz.dvi", data + (size ? 1 : 0), size ? size - 1 : 0);
    input.resize(input.size() - 4);   // the program adds ".dvi"

    // Everything the configuration reads is in the fixture directory, the
    // prologues in the build's data directory after it.
    std::vector<std::unique_ptr<ScopedEnv>> environment;
    for (const char* variable : configuration_variables)
        environment.push_back(std::make_unique<ScopedEnv>(variable, nullptr));
    for (const char* variable : {"TEXCONFIG", "HOME", "TEXFONTS", "VFFONTS", "TEXPICTS", "TEXINPUTS", "TEXPKS"})
        environment.push_back(std::make_unique<ScopedEnv>(variable, dir.c_str()));
    environment.push_back(std::make_unique<ScopedEnv>("QUILLHEADERS", (dir + ";").c_str()));
    environment.push_back(std::make_unique<ScopedEnv>("PINTOXGRAPH", nullptr));

    std::vector<std::string> words{"quill", "-q", "-R", "-M", "-o", dir + "/out.ps"};
    for (int bit = 0; bit < 8; ++bit)
        if (options >> bit & 1)
            words.insert(words.end(), option_bits[bit].begin(), option_bits[bit].end());
    words.push_back(input);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    run_quill(static_cast<int>(argv.size()), argv.data());
    end_fuzz_run();
    remove_outputs(dir);
}

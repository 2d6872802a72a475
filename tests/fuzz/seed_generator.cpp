// Writes the seed corpus of every fuzz target: <directory>/<target>/<seed>.
//   quill_fuzz_seeds tests/fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_samples.h"
#include "fuzz/fuzz_targets.h"

int main(int argc, char** argv)
{
    // Anything but exactly one argument prints the usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    for (const FuzzTarget& target : fuzz_targets()) {
        fs::path dir = fs::path(argv[1]) / target.name;
        // The directory is made even for a target with no seeds.
        fs::create_directories(dir);
        // Existing seeds of the same name are overwritten; other files in the directory stay.
        for (const NamedFile& seed : seed_files(target.name))
            std::ofstream(dir / seed.name, std::ios::binary | std::ios::trunc) << seed.bytes;
    }
    return 0;
}

#include "fuzz/fuzz_targets.h"

namespace {

// Input sizes: a few times the seeds, enough for every structure of the
// format; timeouts: far above what a valid input of that size takes. A
// picture may declare up to 32 MiB of pixels and end after its header (or
// say in two bytes that the rest is white): written out in full, that takes
// seconds under the sanitizers.
constexpr FuzzTarget targets[] = {
    {"dvi", fuzz_dvi, "dvi.dict", 16384, 10, false},
    {"tfm", fuzz_tfm, "tfm.dict", 4096, 5, false},
    {"pk", fuzz_pk, "pk.dict", 16384, 5, false},
    {"vf", fuzz_vf, "vf.dict", 8192, 5, false},
    {"font_library", fuzz_font_library, "font_library.dict", 16384, 5, false},
    {"config", fuzz_config, "config.dict", 4096, 5, false},
    {"font_map", fuzz_font_map, "font_map.dict", 4096, 5, false},
    {"special", fuzz_special, "special.dict", 4096, 5, false},
    {"special_alt", fuzz_special, "special.dict", 4096, 5, true},
    {"picture", fuzz_picture, "picture.dict", 8192, 30, false},
    {"dimension", fuzz_dimension, "dimension.dict", 256, 2, false},
    {"page_list", fuzz_page_list, "page_list.dict", 256, 2, false},
    {"subset", fuzz_subset, "subset.dict", 24576, 5, false},
    {"figure", fuzz_figure, "figure.dict", 16384, 5, false},
    {"header", fuzz_header, "figure.dict", 16384, 5, false},
};

} // namespace

std::span<const FuzzTarget> fuzz_targets()
{
    return targets;
}

const FuzzTarget* find_fuzz_target(std::string_view name)
{
    for (const FuzzTarget& t : targets)
        if (name == t.name)
            return &t;
    return nullptr;
}

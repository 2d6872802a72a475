#include "base/settings.h"

#include <string>

#include "platform/file_names.h"

Settings settings;

namespace {

// What the text fields hold until a name is given: the settings come
// before the string pool in the floor, so the empty name is their own.
char no_name[1] = "";

constexpr const char* built_in_pk_directory = "c:\\texfonts\\pixel.lj\\\\.";

// The built-in PK directory, then the cache where the font maker puts the
// fonts it makes, so that the search after making a font finds it and the
// next run makes nothing. A cache whose name holds ";" (which ends a path
// element) or "%" (which starts a format letter, after which no file name
// is appended) is named by the platform's built-in name for it.
const char* default_pk_path()
{
    static std::string path;
    path = built_in_pk_directory;
    std::string cache = pk_cache_directory();
    if (cache.empty())
        return path.c_str();
    path += ';';
    path += cache.find_first_of(";%") == std::string::npos ? cache : std::string(built_in_cache_directory);
    return path.c_str();
}

} // namespace

void set_default_settings()
{
    settings = Settings{};
    settings.h_dpi = 300;
    settings.v_dpi = 300;
    settings.max_drift = -1;
    settings.v_max_drift = -1;
    settings.output_name = no_name;
    settings.input_name = no_name;
    settings.page_copies = 1;
    settings.copies = 1;
    settings.collated_copies = 1;
    settings.max_pages = 100000;
    settings.remove_comments = true;
    settings.printer_memory = 180000;

    settings.tfm_path = "c:\\tarvo\\tfm!";
    settings.pk_path = default_pk_path();
    settings.vf_path = "c:\\texfonts\\vf";
    settings.figure_path = ".;.;c:\\tarvo\\data\\quill;c:\\tarvo\\texinput!";
    settings.header_path = ".;c:\\tarvo\\data\\quill";
    settings.config_path = ".;c:\\tarvo\\data\\quill";
    settings.pict_path = ".";
    settings.font_library_path = "c:\\texfonts";
    settings.font_library_names = "lj_base;lj_more";
    settings.font_map_name = "psfonts.map";
}

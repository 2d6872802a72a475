// The run settings: one record that the options, the configuration files and
// the run sequence fill and every other subsystem reads.
#pragma once

// The ranges that an option and its configuration letter both accept.
struct IntRange {
    int low;
    int high;
};
constexpr IntRange dpi_range{10, 10000};                // -D -X -Y, D X Y
constexpr IntRange magnification_range{10, 100000};     // -x -y, x y
constexpr IntRange page_copies_range{1, 1000};          // -b, b

struct Settings {
    // Resolution and magnification.
    int h_dpi;
    int v_dpi;
    int mag;                 // of -x or -y (1000 = 1.0); the one in force is run.dvi_input.mag
    int mag_override;        // +1 for -x, -1 for -y, 0 otherwise
    int max_drift;           // -1: computed from the resolution
    int v_max_drift;

    unsigned debug_flags;
    bool quiet;
    bool filter_mode;

    // Names (string pool texts, or an empty name; none is nullptr).
    char* output_name;       // "" means standard output
    char* input_name;
    const char* printer_name;
    bool printer_chosen;
    bool prompt_for_options;

    bool conserve_memory;
    int page_copies;
    int copies;
    int collated_copies;
    bool try_epsf;
    bool send_control_d;
    bool separate_files;
    bool crop_marks;
    bool manual_feed;
    int max_pages;

    // Paper and offsets, in scaled points.
    int h_offset;
    int v_offset;
    int paper_width;
    int paper_height;
    const char* paper_format;
    bool landscape;

    bool reverse_order;
    bool secure;
    bool safety_enclosure;
    int max_section_pages;
    bool disable_string_trick;
    bool ps_fonts_as_pk;
    bool odd_pages_only;
    bool even_pages_only;
    bool remove_comments;
    bool no_font_making;
    bool no_comments;
    bool compress_fonts;
    bool subset_fonts;       // -j: downloaded Type 1 fonts hold only the glyphs used
    bool no_headers;
    const char* mfjob_name;
    int printer_memory;

    // Page selection.
    int first_page;
    int first_page_seq;
    bool first_page_given;
    int last_page;
    int last_page_seq;
    bool last_page_given;
    bool absolute_pages;
    bool page_list_given;

    // Search paths: directory elements separated by ";".
    const char* tfm_path;
    const char* pk_path;
    const char* vf_path;
    const char* figure_path;
    const char* header_path;
    const char* config_path;
    const char* pict_path;
    const char* font_library_path;

    const char* font_library_names;
    const char* mf_mode;
    const char* font_map_name;
    const char* config_warning;
    // Resolutions to fall back on, ascending, ended by 32000 (empty: 0 first).
    int last_resort_sizes[40];
};

extern Settings settings;

// What the run derives as it goes, from the settings after configuration
// and from the document; the settings themselves stay as configured. Part
// of the run state (dvi/run_state.h), made fresh with it.
struct RunFacts {
    char* output_name = nullptr;       // "": standard output; numbered per section with -i
    char* full_input_name = nullptr;   // the DVI file's name with its directory
    // The printer's memory less what the headers declare they need, with
    // the budget the headers left over added once they are all measured.
    int printer_memory = 0;
    int max_drift = 0;                 // the drift limits in force, in pixels
    int v_max_drift = 0;
    int copies_per_section = 1;        // each section's pages repeated in the output
    int collated_passes = 1;           // the whole document repeated
    bool encapsulated = false;         // -E asked and possible: the output is EPSF
    // The paper: as configured, until a landscape or paper-size special or
    // the paper choice changes it.
    int paper_width = 0;
    int paper_height = 0;
    const char* paper_format = nullptr;
    bool landscape = false;
};

enum DebugBits : unsigned {
    debug_specials = 1,
    debug_paths = 2,
    debug_fonts = 4,
    debug_pages = 8,
    debug_headers = 16,
    debug_compression = 32,
    debug_files = 64,
    debug_memory = 128,
};

inline bool debugging(unsigned bits)
{
    return (settings.debug_flags & bits) != 0;
}

// Sets every default; the text fields start as an empty name.
void set_default_settings();

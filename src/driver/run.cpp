#include "driver/run.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/output_names.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "config/config_file.h"
#include "config/environment.h"
#include "config/path_search.h"
#include "config/resident_fonts.h"
#include "driver/options.h"
#include "dvi/bounding_box.h"
#include "dvi/page_list.h"
#include "dvi/glyph_marking.h"
#include "dvi/section_output.h"
#include "dvi/sectioning.h"
#include "dvi/virtual_chars.h"
#include "dvifile/dvi_input.h"
#include "fonts/font_costs.h"
#include "fonts/font_desc.h"
#include "fonts/font_download.h"
#include "fonts/font_libraries.h"
#include "fonts/glyph_repack.h"
#include "fonts/font_making.h"
#include "fonts/font_subsets.h"
#include "fonts/pk_font.h"
#include "fonts/raster_pool.h"
#include "fonts/resolution.h"
#include "output/document.h"
#include "output/headers.h"
#include "output/included_fonts.h"
#include "output/paper.h"
#include "output/paper_choice.h"
#include "output/primitives.h"
#include "platform/system.h"
#include "specials/color.h"
#include "specials/figure_keywords.h"
#include "specials/ky_special.h"
#include "specials/literal_ps.h"
#include "specials/specials.h"
#include "specials/tpic.h"
#include "dvi/run_state.h"

// What the run derives starts from the settings as configured.
void start_run_facts(RunFacts& facts)
{
    facts.output_name = settings.output_name;
    facts.full_input_name = storage.string_pool.empty_string;
    facts.printer_memory = settings.printer_memory;
    facts.max_drift = settings.max_drift;
    facts.v_max_drift = settings.v_max_drift;
    facts.collated_passes = settings.collated_copies;
    facts.encapsulated = settings.try_epsf;
    facts.paper_width = settings.paper_width;
    facts.paper_height = settings.paper_height;
    facts.paper_format = settings.paper_format;
    facts.landscape = settings.landscape;
}

void start_fresh_globals(const char* invocation_name, unsigned debug_flags)
{
    diagnostics = Diagnostics{};
    diagnostics.invocation_name = invocation_name;
    release_all_memory();
    // The early -d traces the pool's first block already.
    settings.debug_flags = debug_flags;
    init_string_pool();
    set_default_settings();
    settings.debug_flags = debug_flags;
}

char* derive_output_name(const char* input_name)
{
    std::string name = input_name;
    // The extension's dot belongs to the file's own name, not to a
    // directory, and is not the name's first character.
    size_t base = name.find_last_of(":\\/");
    base = base == std::string::npos ? 0 : base + 1;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot <= base)
        name += '.';
    else
        name.resize(dot + 1);
    name += "ps";
    // Drop the directory, so that the output goes to the current directory.
    size_t cut = 0;
    for (size_t i = 0; i + 1 < name.size(); ++i)
        if (name[i] == ':' || name[i] == '\\' || name[i] == '/')
            cut = i + 1;
    return pool_write(name.substr(cut));
}

int default_max_drift(int dpi)
{
    if (dpi < 600)
        return dpi / 100;
    if (dpi < 1199)
        return dpi / 200 + 3;
    return dpi / 400 + 6;
}

void add_requested_prologues(Run& run)
{
    if (run.output.included_fonts.included_fonts_used)
        add_header(run_parts(run), "finclude.pro");
    if (run.config.resident_fonts.resident_fonts_used)
        add_header(run_parts(run), "texps.pro");
    if (run.specials.specials.special_header_needed)
        add_header(run_parts(run), "special.pro");
    if (run.specials.specials.color_header_needed)
        add_header(run_parts(run), "color.pro");
}

void plan_copies(Run& run, int section_count)
{
    run.output.document.total_pages *= run.facts.collated_passes;
    if (section_count <= 1) {
        run.facts.copies_per_section = run.facts.collated_passes;
        run.facts.collated_passes = 1;
    } else if (!settings.separate_files) {
        run.output.document.multiple_sections = true;
    }
    run.output.document.total_pages *= settings.page_copies;
}

void check_epsf(Run& run)
{
    if (!run.facts.encapsulated)
        return;
    if (run.output.document.total_pages != 1 || run.facts.paper_format || run.facts.landscape ||
        settings.manual_feed || run.facts.collated_passes > 1 || settings.copies > 1 ||
        settings.crop_marks || !*settings.input_name) {
        report_error("Can't make it EPSF, sorry");
        run.facts.encapsulated = false;
    }
}

namespace {

Words words_of(int argc, char** argv)
{
    Words words;
    for (int i = 0; i < argc; ++i)
        words.emplace_back(argv[i]);
    if (words.empty())
        words.emplace_back("quill");
    return words;
}

// One pass over option words, then the PRINTER file when nothing chose a
// printer. Configuration files put each paper definition at the head of the
// list; the reversal leaves it in reading order with the printer's first.
void option_pass(Run& run, const Words& words)
{
    hold_notes();
    process_option_words(run, words);
    if (!settings.printer_chosen)
        if (const char* printer = env_value("PRINTER"))
            read_printer_config(config_target(run), (std::string(printer) + ".cfg").c_str());
    release_notes();
    run.config.paper_list.paper_sizes = reverse_list(run.config.paper_list.paper_sizes);
}

void read_configuration(Run& run, const Words& command_line)
{
    read_environment(true);
    read_config_file(config_target(run), "config.ps");
    read_config_file(config_target(run), nullptr);
    option_pass(run, command_line);
    while (settings.prompt_for_options) {
        print_banner();
        print_usage();
        Words answer = read_options_from_terminal(command_line[0]);
        if (answer.size() <= 1)
            break;
        // Back to the order of reading, so that the pass's own reversal
        // keeps the first definition first.
        run.config.paper_list.paper_sizes = reverse_list(run.config.paper_list.paper_sizes);
        option_pass(run, answer);
    }
    read_environment(false);
    read_font_maps(run.config);
}

void open_dvi_file(Run& run)
{
    char* name = settings.input_name;
    if (!*name)
        return;
    run.dvi_input.dvi_file = traced_open(run.config.path_search, name, "rb");
    if (!run.dvi_input.dvi_file) {
        name[std::strlen(name) - 4] = '\0';
        run.dvi_input.dvi_file = traced_open(run.config.path_search, name, "rb");
    }
}

void trace_paths(Run& run)
{
    std::fprintf(stderr, "input file %s output file %s swmem %ld\n", settings.input_name,
                 run.facts.output_name, static_cast<long>(run.facts.printer_memory));
    std::fprintf(stderr, "tfm path %s\npk path %s\n", settings.tfm_path, settings.pk_path);
    std::fprintf(stderr, "fig path %s\nvf path %s\n", settings.figure_path, settings.vf_path);
    std::fprintf(stderr, "config path %s\nheader path %s\n", settings.config_path, settings.header_path);
    std::fprintf(stderr, "fli path %s\nfli names %s\n", settings.font_library_path,
                 settings.font_library_names);
}

void build_full_input_name(Run& run)
{
    char* input = settings.input_name;
    if (input[0] == '/' || input[0] == '\\') {
        run.facts.full_input_name = input;
        return;
    }
    std::string directory = current_directory();
    if (directory.size() > 258)
        directory.resize(258);
    run.facts.full_input_name = pool_write(directory + "/" + input);
}

// Every character of a resident font that some section sends, per font
// descriptor (each size apart).
std::vector<FontUse> resident_font_uses(Run& run)
{
    std::vector<FontUse> uses;
    for (const Section* s : run.pages.sectioning.sections) {
        for (const SectionFont* f = s->fonts; f; f = f->next) {
            if (!f->font->resident)
                continue;
            FontUse* use = nullptr;
            for (FontUse& u : uses)
                if (u.font == f->font)
                    use = &u;
            if (!use)
                use = &uses.emplace_back(FontUse{f->font, {}, false});
            use->figures = use->figures || f->ps_used;
            for (int i = 0; i < 16; ++i)
                use->codes.words[i] |= f->codes.words[i];
        }
    }
    return uses;
}

int section_count(Run& run)
{
    return static_cast<int>(run.pages.sectioning.sections.size());
}

void open_output_file(Run& run, int pages)
{
    open_output(run_parts(run), pages);
    emit_header_specials(special_context(run));
}

// Progress before a section: its file name, or a dot.
void announce_section(Run& run)
{
    if (settings.separate_files) {
        std::string item = format_text("(-> %s) ", run.facts.output_name);
        progress_break(static_cast<int>(item.size()));
        progress_write(item);
    } else {
        progress_break(0);
        progress_write(". ");
    }
}

// One output for the document, or one file per section (-i); the whole
// document once per collated copy.
void write_sections(Run& run)
{
    const bool separate = settings.separate_files;
    if (!separate)
        open_output_file(run, 0);
    for (int copy = 0; copy < run.facts.collated_passes; ++copy) {
        for (const Section* s : run.pages.sectioning.sections) {
            if (separate)
                next_output_name(run.facts, run.output.output_numbering);
            announce_section(run);
            if (separate)
                open_output_file(run, static_cast<int>(s->page_count));
            std::fflush(stderr);
            do_section(run, *s, run.facts.copies_per_section);
            if (separate)
                finish_output(run_parts(run));
        }
    }
    if (!separate)
        finish_output(run_parts(run));
}

// After the section scan wrote requests into the job file: the user may stop the
// run (exit code 8) to make the missing fonts first. When the PostScript
// goes to standard output the question goes to the error stream, so that it
// does not end up in the output; when the DVI file is standard input no
// answer can be read there, and the run goes on.
void ask_to_stop_for_fonts(Run& run)
{
    const bool output_to_stdout = !*run.facts.output_name;
    FILE* terminal = output_to_stdout ? stderr : stdout;
    std::fputs("Exit to make missing fonts now (y/n)? ", terminal);
    std::fflush(terminal);
    if (!*settings.input_name)
        return;
    char answer[4];
    if (std::fgets(answer, sizeof answer, stdin) && (answer[0] == 'y' || answer[0] == 'Y'))
        throw RunExit{8};
}

// Returns false when the run ends with the usage text.
bool run_steps(Run& run, const Words& words)
{
    read_configuration(run, words);
    start_run_facts(run.facts);

    if (!settings.quiet)
        print_banner();
    open_dvi_file(run);
    if (std::strcmp(run.facts.output_name, "-") == 0)
        run.facts.output_name = storage.string_pool.empty_string;
    if (!*run.facts.output_name && !settings.filter_mode)
        run.facts.output_name = derive_output_name(settings.input_name);
    if (debugging(debug_paths))
        trace_paths(run);
    if (settings.config_warning)
        report_error(settings.config_warning);
    run.output.header_list.state = HeaderListState::ready;
    add_header(run_parts(run), settings.compress_fonts ? "texc.pro" : "tex.pro");

    if (*settings.input_name) {
        build_full_input_name(run);
    } else if (settings.filter_mode) {
        run.dvi_input.dvi_file = wrap_stream(stdin, false);
    } else {
        print_usage();
        return false;
    }
    if (!run.dvi_input.dvi_file)
        fatal_error(format_text("! DVI file <%s> can't be opened.", settings.input_name));
    if (!file_seek(*run.dvi_input.dvi_file, 0))
        fatal_error("! DVI file must not be a pipe.");
    load_font_libraries(run.fonts);

    // The headers' declared memory comes off the printer's.
    run.facts.printer_memory += run.fonts.font_budget.font_memory_left;
    if (run.facts.max_drift < 0)
        run.facts.max_drift = default_max_drift(settings.h_dpi);
    if (run.facts.v_max_drift < 0)
        run.facts.v_max_drift = default_max_drift(settings.v_dpi);

    // With -a only the glyphs of the characters that the selected pages use
    // are loaded: the glyph-marking pass marks them first.
    if (settings.conserve_memory)
        mark_used_glyphs(run);
    scan_sections(run);
    if (close_mfjob_file(run.fonts))
        ask_to_stop_for_fonts(run);
    add_requested_prologues(run);
    // What the sections send is known now: the font programs can be cut.
    if (settings.subset_fonts)
        plan_font_subsets(run.fonts, resident_font_uses(run), font_download_only_headers(run_parts(run)));
    plan_copies(run, section_count(run));
    check_epsf(run);
    run.output.document.measure_page_box = [&run] { return compute_bounding_box(run); };
    write_sections(run);
    if (!settings.quiet)
        std::fputc('\n', stderr);
    return true;
}

} // namespace

int run_quill(int argc, char** argv)
{
    // A conversion is a fresh run. Its parts hold large buffers and tables:
    // it lives on the heap.
    auto run = std::make_unique<Run>();
    return run_quill_on(*run, argc, argv);
}

int run_quill_on(Run& run, int argc, char** argv)
{
    Words words = words_of(argc, argv);
    // The early -d is read before anything else, the first allocation
    // included.
    settings.debug_flags = 0;
    read_early_debug(words);
    start_fresh_globals(words[0].c_str(), settings.debug_flags);
    start_run_facts(run.facts);
    run.output.document.command_line = words;
    int code = 0;
    try {
        if (run_steps(run, words) && debugging(debug_memory))
            std::fprintf(stderr, "Total memory allocated:  %ld\n", storage.memory_state.total_allocated);
    } catch (const RunExit& end) {
        code = end.code;
    }
    // Nothing of this run is left to finish once it is gone.
    diagnostics.finish_output_hook = nullptr;
    std::fflush(stdout);
    return code;
}

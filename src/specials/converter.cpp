// Picture converters: outside programs that turn an IFF or Tektronix file
// into PostScript, appended to the output file or written to the standard
// output between the figure frame's procedures.
#include <cstdio>
#include <string>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "config/path_search.h"
#include "output/primitives.h"
#include "platform/file_names.h"
#include "platform/shell.h"
#include "specials/figure_special.h"
#include "config/config_part.h"
#include "output/output_part.h"

namespace {

// A file name as one word of a command line: quoted for the shell, and
// never taken for an option.
std::string command_word(const std::string& name)
{
    std::string native = native_name(name);
    if (!native.empty() && native[0] == '-')
        native = "./" + native;
    return shell_quote(native);
}

// The converter appends to the output file: close it for the command and
// open it again for appending.
void run_appending(const SpecialContext& ctx, const std::string& command, const char* output_name)
{
    flush_output(ctx.output.output_state);
    ctx.output.output_state.stream = nullptr;
    bool written = file_close(ctx.output.output_state.file);
    if (!written)
        report_error("Problems with file writing; probably disk full.");
    run_command(command);
    FileHandle again = traced_open(ctx.config.path_search, output_name, "a");
    if (!again)
        fatal_error("! couldn't reopen PostScript file");
    ctx.output.output_state.stream = again->fp;
    ctx.output.output_state.file = std::move(again);
}

} // namespace

void run_converter(const SpecialContext& ctx, const char* converter, const char* name)
{
    if (!search_open(ctx.config.path_search, ctx.settings.pict_path, name, "r")) {
        std::fprintf(stderr, " couldn't open %s\n", name);
        return;
    }
    const std::string input = command_word(ctx.config.path_search.found_name);
    progress_write(" [" + ctx.config.path_search.found_name);
    std::fflush(stderr);
    // The converter's PostScript starts on a line of its own, after ours.
    out_char(ctx.output.output_state, '\n');
    const char* output_name = ctx.facts.output_name;
    if (*output_name && output_name[0] != '-') {
        run_appending(ctx, std::string(converter) + " -f " + input + " " + command_word(output_name), output_name);
    } else {
        // The converter writes to the same standard output: ours goes first.
        flush_output(ctx.output.output_state);
        std::fflush(ctx.output.output_state.stream);
        run_command(std::string(converter) + " -f " + input);
    }
    ctx.output.output_state.line_pos = 0;
    progress_write("]");
}

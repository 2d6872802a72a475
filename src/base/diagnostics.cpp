#include "base/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/settings.h"

Diagnostics diagnostics;

namespace {

bool postscript_to_stdout()
{
    const char* name = settings.output_name;
    return settings.filter_mode && (!name || !*name || std::strcmp(name, "-") == 0);
}

// "<invocation>: <message>" on the error stream, after ending a pending
// progress line.
void write_message(std::string_view message)
{
    if (diagnostics.progress_column > 0)
        std::fputc('\n', stderr);
    diagnostics.progress_column = 0;
    std::fprintf(stderr, "%s: %.*s\n", diagnostics.invocation_name.c_str(),
                 static_cast<int>(message.size()), message.data());
}

} // namespace

void report_error(std::string_view message)
{
    // Our own fatal messages go to fatal_error; a text from outside (a
    // configuration file's warning line, a warning special) that begins
    // with "!" ends the run the same way.
    if (!message.empty() && message[0] == '!')
        fatal_error(message);
    write_message(message);
}

void fatal_error(std::string_view message)
{
    release_notes();
    write_message(message);
    // A fatal error while the output is being finished must not loop back.
    if (auto finish = diagnostics.finish_output_hook) {
        diagnostics.finish_output_hook = nullptr;
        finish();
    }
    std::fflush(stderr);
    throw RunExit{1};
}

void write_note(std::string_view text)
{
    if (diagnostics.holding_notes) {
        diagnostics.held_notes += text;
        return;
    }
    FILE* stream = postscript_to_stdout() ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void hold_notes()
{
    diagnostics.holding_notes = true;
}

void release_notes()
{
    diagnostics.holding_notes = false;
    std::string notes = std::move(diagnostics.held_notes);
    diagnostics.held_notes.clear();
    if (!notes.empty())
        write_note(notes);
}

std::string format_text(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? length : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

void progress_write(std::string_view text)
{
    if (settings.quiet)
        return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    for (char c : text)
        diagnostics.progress_column = c == '\n' ? 0 : diagnostics.progress_column + 1;
}

void progress_break(int width)
{
    if (diagnostics.progress_column + width > 75)
        progress_write("\n");
}

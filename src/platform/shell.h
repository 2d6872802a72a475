// The command interpreter: command lines run through /bin/sh and are waited for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A change to the environment of one command: the variable gets the value,
// or is removed when there is none.
struct EnvChange {
    std::string name;
    std::optional<std::string> value;
};

// Runs a command line and waits for it; a leading "command /c " (the MS-DOS
// interpreter's own call form, any case), also after blanks, is dropped. The
// command sees this program's environment with the changes applied; this
// program's own stays as it was. Returns the command's exit status, or -1
// when it could not be started.
int run_command(std::string_view command_line, const std::vector<EnvChange>& changes = {});

// The command line as run_command runs it: without the MS-DOS call form, so
// that what is shown to a user or logged can be run as it stands.
std::string command_as_run(std::string_view command_line);

// Quotes a text so that the shell takes it as one word, whatever it holds.
std::string shell_quote(std::string_view text);

// The text as one shell word: unchanged when it is not empty and holds only
// characters the shell gives no meaning to (letters, digits and
// "_-.,+/:@%^"), else quoted.
std::string shell_word(std::string_view text);

// The command interpreter: command lines run through /bin/sh and are waited for.
#pragma once

#include <string>
#include <string_view>

// Runs a command line and waits for it; a leading "command /c " (the MS-DOS
// interpreter's own call form, any case), also after blanks, is dropped. Returns the command's
// exit status, or -1 when it could not be started.
int run_command(std::string_view command_line);

// Quotes a text so that the shell takes it as one word, whatever it holds.
std::string shell_quote(std::string_view text);

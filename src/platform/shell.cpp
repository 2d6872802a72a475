#include "platform/shell.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// This program's environment with the changes applied, as "NAME=value"
// entries.
std::vector<std::string> changed_environment(const std::vector<EnvChange>& changes)
{
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) {
        const char* equals = std::strchr(*e, '=');
        std::string_view name(*e, equals ? static_cast<size_t>(equals - *e) : std::strlen(*e));
        bool changed = false;
        for (const EnvChange& c : changes)
            changed = changed || c.name == name;
        if (!changed)
            entries.emplace_back(*e);
    }
    for (const EnvChange& c : changes)
        if (c.value)
            entries.push_back(c.name + "=" + *c.value);
    return entries;
}

} // namespace

std::string command_as_run(std::string_view command_line)
{
    // The call form may follow blanks (an 'E' configuration line's text
    // starts right after its letter).
    size_t start = command_line.find_first_not_of(" \t");
    if (start != std::string_view::npos && starts_with_nocase(command_line.substr(start), "command /c "))
        command_line.remove_prefix(start + 11);
    return std::string(command_line);
}

int run_command(std::string_view command_line, const std::vector<EnvChange>& changes)
{
    std::string command = command_as_run(command_line);
    // Everything the child needs is built before it exists.
    std::vector<std::string> entries = changed_environment(changes);
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char sh[] = "sh", dash_c[] = "-c";
    char* argv[] = {sh, dash_c, command.data(), nullptr};
    std::fflush(stdout);
    std::fflush(stderr);
    // posix_spawn rather than fork: the child shares our memory until it
    // runs the shell, where a fork would first copy the page tables of a
    // process that may hold a large document (a noticeable time per
    // command); a shell that cannot be run counts as a command not found.
    pid_t pid = 0;
    if (int error = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, envp.data()); error != 0)
        return error == ENOENT || error == EACCES || error == ENOEXEC ? 127 : -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shell_quote(std::string_view text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string shell_word(std::string_view text)
{
    bool plain = !text.empty();
    for (char c : text)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || (c && std::strchr("_-.,+/:@%^", c)));
    return plain ? std::string(text) : shell_quote(text);
}

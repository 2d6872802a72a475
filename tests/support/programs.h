// Running the built programs as a user would, and temporary directories.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct ProgramResult {
    int exit_code = -1;
    std::string out;   // standard output
    std::string err;   // standard error
};

struct ProgramRun {
    std::string program = "quill";          // a program of the build tree
    bool system_program = false;             // program is found along PATH instead
    std::vector<std::string> args;
    std::filesystem::path directory;         // working directory; empty: unchanged
    std::map<std::string, std::string> env;  // set (or, with an empty value, unset)
    std::string stdin_file;                  // a file for standard input; empty: /dev/null
    std::string stdin_text;                  // text fed through a pipe instead
    bool stdin_pipe = false;
};

ProgramResult run_program(const ProgramRun& run);

std::string binary_path(const std::string& program);

// A fresh directory removed when the object goes away.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path write(const std::string& name, const std::string& contents) const;
};

std::string read_file(const std::filesystem::path& path);

// The font cache that every test program gets unless its test names
// another: it can never be created, so no test reads or writes the user's
// own cache, and fonts made by one test never reach another.
inline constexpr const char* test_font_cache = "/dev/null/quill-test-cache";

// Every environment variable the configuration reads: tests unset them to
// start from the built-in paths.
inline constexpr const char* configuration_variables[] = {
    "PRINTER", "TEXCONFIG", "TEXFONTS", "VFFONTS", "TEXPICTS", "TEXINPUTS",
    "QUILLHEADERS", "TEXPKS", "TEXPACKED", "PKFONTS",
};

// Names as the program builds them (MS-DOS style: "\" or "/" between
// directories, an optional drive letter) turned into names for this system.
#pragma once

#include <string>
#include <string_view>

// The directory that the default header, figure and configuration paths
// name; it stands for the data directory (data_directory) whatever the
// drive letter stands for.
constexpr const char* built_in_data_directory = "c:\\tarvo\\data\\quill";

// The name that the default PK path gives the per-user font cache when the
// cache's own name cannot be one element of a path (it holds ";" or "%");
// it stands for pk_cache_directory().
constexpr const char* built_in_cache_directory = "c:\\quill\\pkcache";

// The directory that stands for a drive: $QUILL_DRIVE_<LETTER> when set,
// otherwise drive/<letter> of the data directory (which need not exist).
std::string drive_directory(char letter);

// The directory of the running program (a native name): the build tree, or
// the installed bin/ directory, where the programs it calls lie beside it.
std::string program_directory();

// The directory of the prologue files and the system config.ps (a native
// name): share/quill of the build tree when the program runs from there,
// else share/quill beside the installed bin/ directory.
std::string data_directory();

// The per-user directory for the PK fonts that the font maker makes (a
// native name): $XDG_CACHE_HOME/quill/pk when that variable holds an
// absolute name, else $HOME/.cache/quill/pk when HOME does; empty when
// neither does.
std::string pk_cache_directory();

// Whether the name begins with a drive letter and a colon ("c:...").
bool has_drive_letter(std::string_view name);

// Translates at the moment of a system call: both separators become "/",
// a name in one of the built-in directories (either case) becomes a name in
// the directory it stands for, any other "x:rest" the drive's directory
// followed by rest.
std::string native_name(std::string_view name);

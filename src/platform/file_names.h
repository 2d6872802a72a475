// Names as the program builds them (MS-DOS style: "\" or "/" between
// directories, an optional drive letter) turned into names for this system.
#pragma once

#include <string>
#include <string_view>

// The directory that stands for a drive: $QUILL_DRIVE_<LETTER> when set,
// otherwise drive/<letter> of the installation.
std::string drive_directory(char letter);

// The directory of the running program (a native name): the build tree, or
// the installed bin/ directory, where the programs it calls lie beside it.
std::string program_directory();

// The directory holding the installation's drive/ tree: the directory of the
// running program when it has one (a build tree), else the installed data
// directory beside bin/.
std::string installation_directory();

// Whether the name begins with a drive letter and a colon ("c:...").
bool has_drive_letter(std::string_view name);

// Translates at the moment of a system call: both separators become "/",
// "x:rest" becomes the drive's directory followed by rest.
std::string native_name(std::string_view name);

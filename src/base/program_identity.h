// Which program this is: the version banner and the special dispatch the
// program was built with. Compiled once per program (quill, quill-alt).
#pragma once

#include <string>

// "standard" or "alternative": the special dispatch this program was built with.
const char* special_dispatch_name();

// The banner line without its leading "This is ": the version and the
// special dispatch, also written as the output's creator.
std::string banner_text();

// Compiled once per program: tells which special dispatch this program has.
#include "base/program_identity.h"

const char* special_dispatch_name()
{
#if defined(QUILL_SPECIALS_ALTERNATIVE)
    return "alternative";
#else
    return "standard";
#endif
}

std::string banner_text()
{
    return std::string("quill 5.58 (POSIX port, ") + special_dispatch_name() + " special dispatch)";
}

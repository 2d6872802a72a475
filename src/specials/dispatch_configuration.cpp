// Compiled once per program: tells which special dispatch this program has.
#include "specials/dispatch_configuration.h"

const char* special_dispatch_name()
{
#if defined(QUILL_SPECIALS_ALTERNATIVE)
    return "alternative";
#else
    return "standard";
#endif
}

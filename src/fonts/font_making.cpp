#include "fonts/font_making.h"

void make_font(const char*, int, int)
{
    // Font generation is not built yet: nothing is made and the PK search
    // goes on with its last-resort sizes.
}

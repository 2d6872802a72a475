/*
 * Linear search of a font map list that returns the first entry with the given number.
 */
#include "fonts/font_desc.h"


FontMapEntry* find_font_number(FontMapEntry* list, int32_t number)
{
    for (; list; list = list->next)
        if (list->number == number)
            return list;
    return nullptr;
}

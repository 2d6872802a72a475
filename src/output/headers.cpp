#include "output/headers.h"

#include <cstring>

#include "driver/memory.h"
#include "driver/string_pool.h"

HeaderList header_list;

int add_header(const char* name)
{
    for (const HeaderRecord* h = header_list.first; h; h = h->next)
        if (std::strcmp(h->name, name) == 0)
            return 0;
    HeaderRecord* record = allocate_record<HeaderRecord>();
    record->name = new_string(name);
    record->font_name = header_list.header_font_name;
    if (header_list.last)
        header_list.last->next = record;
    else
        header_list.first = record;
    header_list.last = record;
    return 1;
}

#include "base/output_names.h"

#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "base/string_pool.h"


// Room kept behind the copied name for the digits and their terminator.
constexpr int number_room = 8;

void next_output_name(RunFacts& facts, OutputNumbering& numbering)
{
    char* name = facts.output_name;
    if (!name || !*name)
        fatal_error("! need an output file name to specify separate files");
    if (name[0] == '!' || name[0] == '|')
        return;
    if (!numbering.number_place) {
        name = new_string(name);
        facts.output_name = name;
        // After the dot of the file's own name; a directory's dot is no
        // extension.
        char* dot = std::strrchr(name, '.');
        if (dot && std::strpbrk(dot, ":\\/"))
            dot = nullptr;
        numbering.number_place = dot ? dot + 1 : name + std::strlen(name);
        storage.string_pool.next_string += number_room;
    }
    ++numbering.files_made;
    std::snprintf(numbering.number_place, number_room + 1, "%03d",
                  numbering.files_made % 100000);
}

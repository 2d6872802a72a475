// Grouping pages into sections whose fonts fit the printer's memory.
#pragma once

struct Sectioning {
    // Printer memory still free for fonts in the section being built. Before
    // the prescan it holds minus the memory that the header files declared.
    int font_memory_left = 0;
};

extern Sectioning sectioning;

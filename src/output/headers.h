// The list of header (prologue) files sent at the start of every output.
#pragma once

struct HeaderRecord {
    HeaderRecord* next;
    const char* font_name;   // PostScript name when the file is a font program
    const char* name;        // the file name as it was added
};

struct HeaderList {
    HeaderRecord* first = nullptr;
    HeaderRecord* last = nullptr;
    // 0: headers are only listed; 1: marked ready; 2: measured.
    int state = 0;
    const char* header_font_name = nullptr;
};

extern HeaderList header_list;

// Adds a header file unless it is listed already (names compared exactly);
// returns 1 when it was added.
int add_header(const char* name);

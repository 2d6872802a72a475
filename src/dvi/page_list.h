// The page list of -pp: ranges of \count0 values.
#pragma once

struct Run;

struct PageRange {
    PageRange* next;
    int low;
    int high;
};

struct PageList {
    PageRange* ranges = nullptr;   // newest first; the order does not matter
};


// Adds the ranges of a text such as "1,4-5,:3,10:"; 0 on success, -1 on a
// syntax error (a minus sign with no digits after it is one).
int parse_page_list(Run& run, const char* text);

// 1 when some range holds the number (ends included), else 0.
int in_page_list(Run& run, int number);

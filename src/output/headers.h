// The list of header (prologue) files sent at the start of every output, and
// the printer memory each one declares.
#pragma once

struct HeaderRecord {
    HeaderRecord* next;
    const char* font_name;   // PostScript name when the file is a font program
    const char* name;        // the file name as it was added
    bool font_download;      // added only as a file that a resident font downloads
};

// How copy_file wraps and finds a file.
enum CopyMode : int {
    copy_header = 0,
    copy_figure = 1,
    copy_backquoted_figure = 2,   // a figure whose name began with a backquote
};

// Whether the headers are measured against the printer memory.
enum class HeaderListState : unsigned char {
    listing,     // headers are only listed (configuration and options)
    ready,       // the next header added measures every header listed
    measuring,   // each header is measured as it is added
};

struct HeaderList {
    HeaderRecord* first = nullptr;
    HeaderRecord* last = nullptr;
    HeaderListState state = HeaderListState::listing;
    const char* header_font_name = nullptr;
    CopyMode copy_mode = copy_header;
    bool adding_font_downloads = false;   // add_header is called for a resident font's files
};


// Adds a header file unless it is listed already (names compared exactly);
// returns true when it was added. Once the list is marked ready, every header
// is measured against the printer memory.
bool add_header(const char* name);

// The printer memory a header needs: the second number of a "%%VMusage:"
// comment in its first kilobyte, else its length; charged to the fonts'
// memory. A missing header is fatal.
long header_vm_usage(const char* name);

// Copies every listed header into the output, in order.
void send_headers();

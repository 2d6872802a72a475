// The list of header (prologue) files sent at the start of every output, and
// the printer memory each one declares.
#pragma once

#include <set>
#include <string>
#include <vector>

struct RunParts;

struct HeaderRecord {
    const char* font_name;   // PostScript name when the file is a font program
    const char* name;        // the file name as it was added
    bool font_download;      // added only as a file that a resident font downloads
};

// Whether the headers are measured against the printer memory.
enum class HeaderListState : unsigned char {
    listing,     // headers are only listed (configuration and options)
    ready,       // the next header added measures every header listed
    measuring,   // each header is measured as it is added
};

struct HeaderList {
    std::vector<HeaderRecord*> headers;   // in the order added
    HeaderListState state = HeaderListState::listing;
};


// Adds a header file unless it is listed already (names compared exactly);
// returns true when it was added. Once the list is marked ready, every header
// is measured against the printer memory.
bool add_header(const RunParts& run, const char* name);

// Adds a file that a resident font downloads, like add_header; font_name is
// the font's PostScript name for the file that holds its program, none for
// the others (an encoding, further files). A file also asked for in its own
// right is sent as it is.
bool add_font_download(const RunParts& run, const char* name, const char* font_name);

// The printer memory a header needs: the second number of a "%%VMusage:"
// comment in its first kilobyte, else its length; charged to the fonts'
// memory. A missing header is fatal.
long header_vm_usage(const RunParts& run, const char* name);

// The names of the headers that only resident fonts download: no one asked
// for them in their own right.
std::set<std::string> font_download_only_headers(const RunParts& run);

// Copies every listed header into the output, in order.
void send_headers(const RunParts& run);

// Files as the program sees them. Text mode ("r") reads like MS-DOS: a
// carriage return followed by a line feed arrives as one newline, and a
// control-Z ends the file; positions always count the bytes of the file.
// Binary mode passes bytes unchanged. Writing is plain (line feeds only).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

struct File {
    FILE* fp = nullptr;
    bool text = false;      // MS-DOS text-mode reading
    bool ended = false;     // a control-Z was read in text mode
    bool owned = true;      // closed when the File goes away
    ~File();
};

using FileHandle = std::unique_ptr<File>;

// Opens a name in the program's form (see native_name); none on failure.
// The mode is an fopen mode; "r" and "r+" read in text mode unless they
// contain "b".
FileHandle open_file(std::string_view name, const char* mode);

// Wraps an already open standard stream without taking ownership.
FileHandle wrap_stream(FILE* fp, bool text);

inline int file_getc_text(File& f)
{
    if (f.ended)
        return EOF;
    int c = getc_unlocked(f.fp);
    if (c == '\r') {
        int d = getc_unlocked(f.fp);
        if (d == '\n')
            return '\n';
        if (d != EOF)
            ungetc(d, f.fp);
    } else if (c == 0x1a) {
        f.ended = true;
        return EOF;
    }
    return c;
}

inline int file_getc(File& f)
{
    return f.text ? file_getc_text(f) : getc_unlocked(f.fp);
}

// Reads one line like fgets: at most max - 1 characters, through the
// newline when it comes first. False at the end of the file.
bool file_gets(std::string& line, size_t max, File& f);

// Reads up to n bytes (binary files only); returns the number read.
size_t file_read(void* buffer, size_t n, File& f);

long file_tell(File& f);
// Positions the file; false when the stream cannot be positioned (a pipe).
bool file_seek(File& f, long position);

// Whether a read or write on the file has failed (a directory opened as a
// file fails at its first read).
bool file_failed(File& f);

// Closes the file and reports whether every write reached it.
bool file_close(FileHandle& f);

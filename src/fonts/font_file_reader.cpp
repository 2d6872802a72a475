/*
 * Bulk reads and relative skips for FontFileReader. A short read or failed seek ends the run
 * through refuse's fatal message.
 */
#include "fonts/font_file_reader.h"

#include "base/diagnostics.h"

void FontFileReader::refuse(const char* reason) const
{
    fatal_error(format_text("! Bad %s file %s: %s", kind, name.c_str(), reason));
}

void FontFileReader::read(unsigned char* to, long n)
{
    if (n > 0 && file_read(to, static_cast<size_t>(n), file) != static_cast<size_t>(n))
        refuse("unexpected eof");
}

void FontFileReader::skip(int64_t n)
{
    // Seeks relative to the current position.
    if (n > 0 && !file_seek(file, file_tell(file) + static_cast<long>(n)))
        refuse("unexpected eof");
}

/*
 * Wraps C streams in File records. Streams from open_file are owned and get closed by the
 * destructor or file_close. Streams from wrap_stream are left open. Reads of files marked text go
 * character by character through file_getc, and binary reads go straight to fread.
 */
#include "platform/file_io.h"

#include <cstring>
#include <sys/stat.h>

#include "platform/file_names.h"

File::~File()
{
    // Only owned streams are closed. A wrapped stream stays with its owner.
    if (fp && owned)
        std::fclose(fp);
}

FileHandle open_file(std::string_view name, const char* mode)
{
    std::string native = native_name(name);
    FILE* fp = std::fopen(native.c_str(), mode);
    if (!fp)
        return nullptr;
    // This system lets a directory be opened for reading; a directory is
    // never the file that was looked for.
    struct stat status;
    // A directory is closed again and reported like a missing file.
    if (fstat(fileno(fp), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(fp);
        return nullptr;
    }
    auto f = std::make_unique<File>();
    f->fp = fp;
    // Only modes that read without "b" are text. Every write mode counts as binary.
    f->text = mode[0] == 'r' && !std::strchr(mode, 'b');
    return f;
}

FileHandle wrap_stream(FILE* fp, bool text)
{
    auto f = std::make_unique<File>();
    f->fp = fp;
    f->text = text;
    f->owned = false;
    return f;
}

bool file_gets(std::string& line, size_t max, File& f)
{
    line.clear();
    // Reads at most max - 1 characters and stops after a newline. The result is false only when
    // nothing was read, including when max is 1 or less.
    while (line.size() + 1 < max) {
        int c = file_getc(f);
        if (c == EOF)
            break;
        line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return !line.empty();
}

size_t file_read(void* buffer, size_t n, File& f)
{
    if (!f.text)
        return std::fread(buffer, 1, n, f.fp);
    auto* out = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    for (int c; got < n && (c = file_getc(f)) != EOF;)
        out[got++] = static_cast<unsigned char>(c);
    return got;
}

long file_tell(File& f)
{
    return std::ftell(f.fp);
}

bool file_seek(File& f, long position)
{
    // The ended flag is cleared whether or not the seek succeeds.
    f.ended = false;
    return std::fseek(f.fp, position, SEEK_SET) == 0;
}

bool file_failed(File& f)
{
    return std::ferror(f.fp) != 0;
}

bool file_close(FileHandle& f)
{
    if (!f)
        return true;
    // The flush and error check come before closing, and the close is still attempted after a
    // failed flush.
    bool ok = std::fflush(f->fp) == 0 && !std::ferror(f->fp);
    if (f->owned) {
        ok = std::fclose(f->fp) == 0 && ok;
        // Clearing fp keeps the destructor, run by reset, from closing the stream a second time.
        f->fp = nullptr;
    }
    f.reset();
    return ok;
}

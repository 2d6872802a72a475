/*
 * Reads the font library directories at start-up and finds a font in them by name and whole-dpi
 * resolution. load_font_libraries fills FontLibraries, which font_library_open then searches. Up
 * to open_library_limit files stay open, in slots kept most recently used first; use_library
 * reopens a closed library in place of the last slot. The PK name in pk_state is shared with the
 * PK loader. During a try it holds the library-qualified name, and it is restored when nothing is
 * found.
 */
#include "fonts/font_libraries.h"
#include "config/config_part.h"

#include <cstdio>
#include <utility>

#include "config/path_search.h"
#include "base/diagnostics.h"
#include "base/settings.h"
#include "fonts/font_file_reader.h"
#include "fonts/pk_font.h"
#include "fonts/font_part.h"


namespace {

// The first two bytes of a PK file; at_pk_data compares an entry's first bytes with these.
constexpr int pk_pre = 247;
constexpr int pk_id = 89;

const char* plural(long n)
{
    return n == 1 ? "" : "s";
}

// Rounds a stored size (resolution × 65536) to whole dpi, halves upward.
int whole_dpi(int32_t size)
{
    // 64-bit arithmetic keeps the +32768 from overflowing near the int32 limit. A stored 299.5 dpi
    // (19628032) becomes (19628032 + 32768) / 65536 = 300.
    return static_cast<int>((int64_t{size} + 32768) / 65536);
}

void drop_trailing_separator(std::string& list)
{
    if (!list.empty() && list.back() == ';')
        list.pop_back();
}

// Reads the header and the per-resolution entry lists. All entries go into one vector, and each
// size records where its run starts: sizes of 3 and 2 fonts get first 0, count 3 and first 3,
// count 2.
FontLibrary read_directory(File& file, const std::string& name)
{
    FontFileReader in{file, "PK", name};
    char magic[4];
    for (char& c : magic)
        c = static_cast<char>(in.byte());
    int major = in.byte(), minor = in.byte();
    if (std::string_view(magic, 4) != "FLIB" || major != 2 || minor != 0)
        in.refuse("incorrect font library format");
    in.skip(2);
    const int size_count = static_cast<int>(in.number(2));
    const int font_count = static_cast<int>(in.number(2));
    // The length k is read first, then k bytes are skipped.
    in.skip(in.number(2));
    if (debugging(debug_fonts))
        std::fprintf(stderr, "Font library %s has %d font size%s, %d font%s\n", name.c_str(), size_count,
                     plural(size_count), font_count, plural(font_count));

    FontLibrary library{name, {}, {}};
    library.sizes.reserve(static_cast<size_t>(size_count));
    library.entries.reserve(static_cast<size_t>(font_count));
    for (int i = 0; i < size_count; ++i) {
        in.skip(2);
        const long n = static_cast<long>(in.number(2));
        // Braced initialisation evaluates left to right, so the font count is read before the
        // 32-bit size, as the file stores them. first is the number of entries stored so far.
        FontLibrarySize size{in.quad(), library.entries.size(), static_cast<size_t>(n)};
        if (debugging(debug_fonts))
            std::fprintf(stderr, "Font library %s size %.5gdpi has %ld font%s\n", name.c_str(), size.size / 65536.0,
                         n, plural(n));
        // The entries of all sizes fill the one array the header announced.
        if (library.entries.size() + size.count > static_cast<size_t>(font_count))
            in.refuse("too many fonts in font library");
        for (long k = 0; k < n; ++k) {
            in.skip(4);
            uint32_t offset = in.number(4);
            // A one-byte name length, then that many name bytes.
            std::string font(static_cast<size_t>(in.byte()), '\0');
            in.read(reinterpret_cast<unsigned char*>(font.data()), static_cast<long>(font.size()));
            library.entries.push_back({offset, std::move(font)});
        }
        library.sizes.push_back(size);
    }
    return library;
}

// The file of a library, its slot moved to the front; a library that is
// not open is opened again in the place of the least recently used one.
File* use_library(FontPart& fonts, int index)
{
    LibrarySlot* slots = fonts.font_libraries.slots;
    int at = 0;
    // Looks for the library among the open slots; at stays open_library_limit when it is not open.
    while (at < open_library_limit && slots[at].library != index)
        ++at;
    if (at == open_library_limit) {
        at = open_library_limit - 1;
        // The least recently used slot is emptied before the reopen. If the open fails, this empty
        // slot moves to the front and the caller gets null.
        slots[at].file.reset();
        slots[at].library = -1;
        const FontLibrary& library = fonts.font_libraries.libraries[static_cast<size_t>(index)];
        FileHandle file = search_open(fonts.config->path_search, settings.font_library_path, library.name.c_str(), "rb");
        if (file) {
            slots[at].library = index;
            slots[at].file = std::move(file);
        }
    }
    // Bubbles the slot to the front and keeps the others in order: using the third of a, b, c, d
    // gives c, a, b, d.
    for (; at > 0; --at)
        std::swap(slots[at], slots[at - 1]);
    return slots[0].file.get();
}

void trace_search(FontPart& fonts, const char* font_name, int dpi)
{
    std::fprintf(stderr, "Trying %s at %ddpi\nfli open:", font_name, dpi);
    // Lists the open libraries in slot order, most recent first.
    for (const LibrarySlot& slot : fonts.font_libraries.slots)
        if (slot.library >= 0)
            std::fprintf(stderr, "   %s", fonts.font_libraries.libraries[static_cast<size_t>(slot.library)].name.c_str());
    std::fputc('\n', stderr);
}

// The library's file positioned at an entry's PK data, or none when the
// data there do not begin like a PK file.
File* at_pk_data(FontPart& fonts, File& file, uint32_t offset)
{
    FontFileReader in{file, "PK", fonts.pk_state.name};
    // Seeks to the entry, reads two bytes and seeks back, so the PK loader reads from the
    // preamble. An entry at end of file reads EOF and yields null.
    if (!file_seek(file, static_cast<long>(offset)))
        in.refuse("couldn't seek font");
    int pre = file_getc(file);
    int id = file_getc(file);
    if (pre != pk_pre || id != pk_id)
        return nullptr;
    if (!file_seek(file, static_cast<long>(offset)))
        in.refuse("couldn't seek font");
    return &file;
}

} // namespace

void load_font_libraries(FontPart& fonts)
{
    FontLibraries& libs = fonts.font_libraries;
    // Clears all slots before the libraries are read again.
    for (LibrarySlot& slot : libs.slots)
        slot = LibrarySlot{};
    std::string_view names = settings.font_library_names;
    while (!names.empty()) {
        size_t end = names.find(';');
        std::string name(names.substr(0, end));
        // The last name has no ";" after it, so the whole rest is consumed.
        names.remove_prefix(end == std::string_view::npos ? names.size() : end + 1);
        // An empty entry, as between ";;", is passed over.
        if (name.empty())
            continue;
        if (name.find('.') == std::string::npos)
            name += ".fli";
        FileHandle file = search_open(fonts.config->path_search, settings.font_library_path, name.c_str(), "rb");
        // A library that is not found is skipped without a message.
        if (!file)
            continue;
        libs.libraries.push_back(read_directory(*file, name));
        const int index = static_cast<int>(libs.libraries.size()) - 1;
        // Only the first open_library_limit libraries keep their handle, in slots 0 upward in list
        // order.
        if (index < open_library_limit)
            libs.slots[index] = {index, std::move(file)};
    }
}

// With "fonts/;lib1;;lib2", "fonts/" goes to directories as "fonts;", and the empty entry adds
// ";". names gets "lib1;lib2;". Dropping the trailing ";" gives directories "fonts;" and names
// "lib1;lib2". An empty value gives two empty strings.
std::string split_library_list(std::string_view value, std::string& names)
{
    std::string directories;
    names.clear();
    for (;;) {
        size_t end = value.find(';');
        std::string_view entry = value.substr(0, end);
        if (entry.empty() || entry.back() == '\\' || entry.back() == '/') {
            if (!entry.empty())
                entry.remove_suffix(1);
            directories.append(entry).push_back(';');
        } else {
            names.append(entry).push_back(';');
        }
        if (end == std::string_view::npos)
            break;
        value.remove_prefix(end + 1);
    }
    drop_trailing_separator(directories);
    drop_trailing_separator(names);
    return directories;
}

File* font_library_open(FontPart& fonts, const char* font_name, int dpi)
{
    const FontLibraries& libs = fonts.font_libraries;
    if (libs.libraries.empty())
        return nullptr;
    const bool trace = debugging(debug_fonts);
    if (trace)
        trace_search(fonts, font_name, dpi);
    // A failed search leaves the PK file name that the caller tries next.
    const std::string tried = fonts.pk_state.name;
    for (size_t index = 0; index < libs.libraries.size(); ++index) {
        const FontLibrary& library = libs.libraries[index];
        if (trace)
            std::fprintf(stderr, "  Searching %s\n", library.name.c_str());
        for (const FontLibrarySize& size : library.sizes) {
            // Stored sizes are compared after rounding to whole dpi, so a resolution of 299.5 dpi
            // matches a request for 300.
            const int r = whole_dpi(size.size);
            if (r != dpi) {
                if (trace)
                    std::fprintf(stderr, "    Skipping size %ddpi\n", r);
                continue;
            }
            if (trace)
                std::fprintf(stderr, "    Checking size %ddpi\n", r);
            for (size_t k = size.first; k < size.first + size.count; ++k) {
                const FontLibraryEntry& entry = library.entries[k];
                if (entry.name != font_name)
                    continue;
                File* file = use_library(fonts, static_cast<int>(index));
                // A library that cannot be reopened ends the whole search; later libraries are not
                // tried.
                if (!file) {
                    report_error(format_text("Can't reopen font library %s", library.name.c_str()));
                    fonts.pk_state.name = tried;
                    return nullptr;
                }
                // The name is set before at_pk_data, so its fatal seek message names the library,
                // font and dpi.
                fonts.pk_state.name = format_text("%s %s %ddpi", library.name.c_str(), font_name, r);
                if (File* at = at_pk_data(fonts, *file, entry.offset)) {
                    fonts.pk_state.library_stream = true;
                    return at;
                }
                // A non-PK entry does not end the search; later entries and libraries are still
                // tried.
                report_error(format_text("%s isn't PK format, ignoring", fonts.pk_state.name.c_str()));
            }
        }
    }
    fonts.pk_state.name = tried;
    return nullptr;
}

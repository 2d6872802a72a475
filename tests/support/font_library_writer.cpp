/*
 * Lays out a font library image: a fixed header and the skipped bytes, then for each size a block
 * header and one entry per font, and after the whole directory every PK file in the same
 * size-then-font order. offset_of() walks sizes and fonts in that same order to find where a PK
 * file starts. The optional fields and cut_at replace computed values so that damaged files can be
 * made.
 */
#include "support/font_library_writer.h"

#include "support/big_endian.h"

FontLibraryWriter& FontLibraryWriter::add(const std::string& name, int dpi, const std::string& pk)
{
    // 300 dpi becomes 19660800; a second font at the same dpi joins that size, keeping the order
    // of addition.
    const int32_t size = dpi * 65536;
    for (LibrarySize& s : sizes)
        if (s.size == size) {
            s.fonts.push_back({name, pk, {}});
            return *this;
        }
    sizes.push_back({size, {{name, pk, {}}}});
    return *this;
}

namespace {

size_t directory_length(const FontLibraryWriter& lib)
{
    // The header is 4 bytes of magic, 2 of version, 2 zero bytes, then 2-byte counts of sizes,
    // fonts and skipped bytes. Each size adds 8 bytes and each font 9 plus its name. One 300 dpi
    // cmr10 with the default skipped text gives 14 + 18 + 8 + 14 = 54.
    size_t n = 4 + 2 + 2 + 2 + 2 + 2 + lib.skipped.size();
    for (const LibrarySize& s : lib.sizes) {
        n += 2 + 2 + 4;
        for (const LibraryFont& f : s.fonts)
            n += 4 + 4 + 1 + f.name.size();
    }
    return n;
}

} // namespace

uint32_t FontLibraryWriter::offset_of(size_t size, size_t font) const
{
    size_t at = directory_length(*this);
    for (size_t i = 0; i < sizes.size(); ++i)
        for (size_t k = 0; k < sizes[i].fonts.size(); ++k) {
            if (i == size && k == font)
                return static_cast<uint32_t>(at);
            at += sizes[i].fonts[k].pk.size();
        }
    return static_cast<uint32_t>(at);
}

std::string FontLibraryWriter::bytes() const
{
    std::string out = magic;
    out += static_cast<char>(version);
    out += '\0';
    put_big_endian(out, 0, 2);
    put_big_endian(out, static_cast<uint32_t>(sizes.size()), 2);
    size_t count = 0;
    for (const LibrarySize& s : sizes)
        count += s.fonts.size();
    put_big_endian(out, static_cast<uint32_t>(font_count ? *font_count : static_cast<int>(count)), 2);
    put_big_endian(out, static_cast<uint32_t>(skipped.size()), 2);
    out += skipped;
    std::string data;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const LibrarySize& s = sizes[i];
        put_big_endian(out, 0, 2);
        put_big_endian(out, static_cast<uint32_t>(s.fonts.size()), 2);
        put_big_endian(out, static_cast<uint32_t>(s.size), 4);
        for (size_t k = 0; k < s.fonts.size(); ++k) {
            const LibraryFont& f = s.fonts[k];
            put_big_endian(out, 0, 4);
            put_big_endian(out, f.offset ? *f.offset : offset_of(i, k), 4);
            out += static_cast<char>(f.name.size());
            out += f.name;
            data += f.pk;
        }
    }
    out += data;
    if (cut_at < out.size())
        out.resize(cut_at);
    return out;
}

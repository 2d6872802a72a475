// Virtual fonts from VF files: each character is a short piece of DVI code
// (its packet) that sets characters of other fonts, rules and specials. The
// page passes run the packets (dvi/virtual_chars.h); this loader only reads
// the file into the font's descriptor.
#pragma once

#include <string>

#include "fonts/font_desc.h"
#include "platform/file_io.h"

struct PathSearch;

struct FontPart;

// The font's VF file, "<name>.vf", along the font's area when it has one,
// else along the VF path; none when there is no such file (not reported).
// file_name receives "<name>.vf", the name the loader's messages use.
FileHandle open_vf(PathSearch& search, const FontDesc& font, std::string& file_name);

// Loads the font as a virtual font when a VF file exists for it; tried on
// first use after the resident fonts and before the PK file.
//
// Returns 1 when the file was read: then
//   - load_state is load_virtual;
//   - local_fonts lists the file's font definitions in file order (the first
//     is the font in effect at the start of every packet); each binds its
//     number to a descriptor of font_list (match_font, else a new one), at
//     the scaled size s × scaled_size / 2^20 and the design size d × alpha;
//     local numbers do not enter dvi_fonts or fast_fonts;
//   - every character the file defines has flags char_exists, tfm_width (DVI
//     units), pixel_width (rounded half away from zero) and a packet in the
//     raster pool: the packet length pl (2 bytes, high first), then the pl
//     bytes of DVI commands; packet_length is pl + 2. Every other character
//     is all zero.
// Returns 0, with nothing changed, when there is no VF file.
//
// A checksum that differs (both non-zero) warns "Checksum mismatch in font
// <file>"; a design size more than 2 DVI units away from the font's warns
// "Design size mismatch in font <file>". A malformed file ends the run with
// "! Bad VF file <file>: <reason>": "expected pre", "wrong id byte",
// "unexpected command in preamble" (also a file without characters),
// "negative length packet", "packet too long" (pl above 65533), "character
// code out of range", "missing postamble" or "unexpected eof". Debug bit 4
// prints "Loading virtual font <file> at <size>pt".
int load_virtual_font(FontPart& fonts, FontDesc& font);

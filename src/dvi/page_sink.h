// Where the page interpreter sends what a page draws. The interpreter keeps
// the positions (DVI units and printer pixels, with the drift correction),
// the spacing amounts, the position stack and the virtual characters, and
// reports every character, rule and special to a sink: the output sink
// writes them as PostScript; another sink (a bounding-box pass) can measure
// the same page without a second interpreter.
#pragma once

#include <cstdint>

#include "fonts/font_desc.h"
#include "output/primitives.h"
#include "output/output_part.h"

struct Run;

// The exact position on the page in DVI units, v growing downwards; a page
// starts at page_origin() (page_interpreter.h: the -O offsets).
struct DviPoint {
    int32_t h, v;
};

// The wanted position in printer pixels, as the interpreter keeps it with
// the drift correction: where the output draws.
struct PixelPoint {
    int32_t h, v;
};

// A rule with both sides positive, its lower left corner at `at`. Inside a
// virtual character the sides are already scaled to DVI units.
struct SinkRule {
    DviPoint at;
    PixelPoint pixel;
    int32_t height, width;               // DVI units
    int32_t pixel_height, pixel_width;   // printer pixels, rounded up
};

// A special of at most max_special_length bytes, read by the interpreter
// (longer ones, and negative lengths, are read past without a call) into a
// buffer of its own, with a zero byte after it. The sink may change the
// bytes in place (the dispatcher trims them and ends words) until it
// returns.
struct SpecialAt {
    char* text;
    int32_t length;
    DviPoint at;
    PixelPoint pixel;
};

struct PageSink {
    void* context;   // handed to every call
    // The page begins, before the interpreter sets up its positions.
    void (*begin_page)(void* context);
    // A character of a font that is not virtual (or a virtual one without a
    // packet for the character), at its reference point: every character
    // the page sets or puts, whether its glyph was downloaded or not.
    void (*character)(void* context, const FontDesc& font, const CharDesc& c, int code, DviPoint at,
                      PixelPoint pixel);
    // A rule with both sides positive (others draw nothing).
    void (*rule)(void* context, const SinkRule& rule);
    // A special: its text and where it stands.
    void (*special)(void* context, const SpecialAt& special);
    // The page's eop, read from the file (not the end of a packet).
    void (*end_page)(void* context);
    // A character of a virtual font at its reference point, before the
    // pieces of its packet are reported; none: only the pieces are.
    void (*virtual_character)(void* context, const FontDesc& font, const CharDesc& c, int code, DviPoint at,
                              PixelPoint pixel);
};

// The output: page_begin and the page hooks of the special families,
// draw_char for the characters whose glyphs were downloaded (or that a
// resident font has), draw_rule, the special dispatch, and page_end. It
// sets the output's wanted position (positions.cur_h, cur_v) from each
// call's pixel position before it draws.
PageSink output_sink(Run& run);

// The output sink's character. Characters are the page interpreter's hot
// path: it calls this one directly when it writes the output, so that the
// call costs no more than draw_char itself. A character that the download
// left out is blank: nothing is drawn. The interpreter hands the output
// part it holds and the pixel position; the sink's own entry takes the run's.
inline void draw_output_character(OutputPart& out, const FontDesc& font, const CharDesc& c, int code, PixelPoint pixel)
{
    if (c.flags & char_exists) {
        out.positions.cur_h = pixel.h;
        out.positions.cur_v = pixel.v;
        draw_char(out.output_state, out.positions, font, c, static_cast<unsigned char>(code));
    }
}

// The output sink's entry for characters (its context is the run).
void output_character(void* context, const FontDesc& font, const CharDesc& c, int code, DviPoint, PixelPoint pixel);

#include "dvi/page_interpreter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/scaling.h"
#include "base/settings.h"
#include "dvi/page_sink.h"
#include "dvi/run_state.h"
#include "dvi/virtual_chars.h"
#include "dvifile/dvi_input.h"
#include "dvifile/dvi_opcodes.h"
#include "fonts/font_desc.h"
#include "output/document.h"
#include "output/primitives.h"
#include "specials/specials.h"

namespace {

// Positions may be driven anywhere by a damaged file: sums wrap instead of
// overflowing, conversions are clamped (clamp_to_int32).
inline int32_t wrapped(int64_t value)
{
    return static_cast<int32_t>(value);
}

// The largest integer not above x, clamped to 32 bits (NaN gives 0), as
// clamp_to_int32 of floor(x) gives it, without a library call on the
// per-character path: in range, truncation moves a negative fraction up,
// and one is taken off again.
inline int32_t floor_to_int32(double x)
{
    if (x > -2147483648.0 && x < 2147483647.0) {
        auto truncated = static_cast<int32_t>(x);
        return truncated > x ? truncated - 1 : truncated;
    }
    return clamp_to_int32(x);
}

// An amount in DVI units taken to pixels: rounded half up.
inline int32_t h_pixels(Run& run, int32_t d)
{
    return floor_to_int32(d * run.pages.page.conv + 0.5);
}

inline int32_t v_pixels(Run& run, int32_t d)
{
    return floor_to_int32(d * run.pages.page.v_conv + 0.5);
}

// Inside a packet, amounts are fix_words of the running virtual font.
inline int32_t packet_amount(Run& run, int32_t d)
{
    return run.pages.virtual_chars.depth ? scale_fix_word(d, running_virtual_font(run.pages.virtual_chars).scaled_size) : d;
}

// Keeps the pixel position within the drift limit of the exact one.
inline int32_t corrected(int32_t pixels, int32_t exact, int64_t limit)
{
    int64_t difference = int64_t{exact} - pixels;
    if (difference > limit)
        return wrapped(exact - limit);
    if (-difference > limit)
        return wrapped(exact + limit);
    return pixels;
}

// Whether corrected() would leave the pixel position as it is, told from
// the exact position before rounding (product = DVI units × conv; the
// rounded one is the floor of product + 0.5, which is exact in a double
// wherever it matters). It lies within limit of pixels exactly when
// product - pixels lies in [-limit - 0.5, limit + 0.5); the difference
// is taken in doubles, whose rounding never carries it across a bound that
// a double holds exactly, so a yes is always right. A no (also at the
// bound, or for NaN) only sends the caller to round and correct.
// bound: limit + 0.5 (drift_bound).
inline bool within_drift(int32_t pixels, double product, double bound)
{
    return std::fabs(product - pixels) < bound;
}

// within_drift's bound for a drift limit; a limit too large for limit + 0.5
// to be held exactly gets 0, which always sends the caller to correct.
inline double drift_bound(int64_t limit)
{
    return limit >= 0 && limit < (int64_t{1} << 40) ? static_cast<double>(limit) + 0.5 : 0.0;
}

// Letters between two checks of the drift. The pixel position moves away
// from the exact one by at most a font's step a letter: the real difference
// of its TFM width in pixels and its pixel width, taken over the codes of
// words (0..127), and raised to cover the rounding of those doubles. So
// from a checked drift d (exact product - pixels) the next
// (room - |d|) / step letters cannot pass the limit, and corrected() would
// leave each of them as it is; room is the limit's within_drift bound
// less a margin far above the rounding of an exact product below 2^31.
// Where the positions could pass 2^30 in magnitude, or the limit is
// beyond 2^20, every letter is checked.
LetterDrift measured_drift(const FontDesc& font, double conv)
{
    double most = 0;
    int64_t widest = 1;
    for (int code = 0; code < 128; ++code) {
        const CharDesc& c = font.chars[code];
        most = std::max(most, std::fabs(c.tfm_width * conv - c.pixel_width));
        widest = std::max(widest, std::abs(int64_t{c.tfm_width}));
    }
    most = most * (1 + 0x1p-30) + 0x1p-30;
    return {&font, 1 / most, static_cast<int>(std::min<int64_t>(1 << 14, ((1 << 30) - 1) / widest))};
}

const LetterDrift& letter_drift(PageState& page, const FontDesc& font)
{
    constexpr int room = sizeof page.letter_drifts / sizeof page.letter_drifts[0];
    for (int i = 0; i < page.letter_drift_count; ++i)
        if (page.letter_drifts[i].font == &font)
            return page.letter_drifts[i];
    LetterDrift& slot = page.letter_drifts[page.letter_drift_count < room ? page.letter_drift_count++ : room - 1];
    slot = measured_drift(font, page.conv);
    return slot;
}

inline double drift_room(int64_t limit)
{
    return limit >= 0 && limit < (int64_t{1} << 20) ? static_cast<double>(limit) + 0.5 - 0x1p-10 : 0.0;
}

// The letters that may follow a drift of |drift| pixels without a check.
inline int letters_for_drift(double drift, double room, const LetterDrift& step)
{
    const double letters = (room - std::fabs(drift)) * step.inverse_step;
    if (!(letters >= 1))
        return 0;
    return letters < step.max_letters ? static_cast<int>(letters) : step.max_letters;
}

// Of those letters, the ones that may follow the positions h and dvi_h
// without a check: none near 2^31, and at most bytes_left - 1 (the letters
// take a byte each, and the one after them must be in the buffer too).
inline int letters_unchecked(int letters, int32_t h, int32_t dvi_h, ptrdiff_t bytes_left)
{
    constexpr int32_t far = 1 << 30;
    if (h <= -far || h >= far || dvi_h <= -far || dvi_h >= far)
        return 0;
    return letters < bytes_left ? letters : static_cast<int>(bytes_left - 1);
}

inline void h_drift(Run& run)
{
    run.pages.page.h = corrected(run.pages.page.h, h_pixels(run, run.pages.page.dvi_h), run.pages.page.max_drift);
}

inline void advance(Run& run, int32_t dvi_units, int32_t pixels)
{
    run.pages.page.dvi_h = wrapped(int64_t{run.pages.page.dvi_h} + dvi_units);
    run.pages.page.h = wrapped(int64_t{run.pages.page.h} + pixels);
    h_drift(run);
}

// Small movements add up in pixels; a large one takes the pixel position
// afresh from the exact one (and says so). Leftwards up to six thin spaces
// count as small. d is in DVI units; h and dvi_h are the positions it moves
// (the page's, or a word's copies of them in set_word).
inline bool move_h_by(Run& run, int32_t d, int32_t& h, int32_t& dvi_h)
{
    const PageState& page = run.pages.page;
    dvi_h = wrapped(int64_t{dvi_h} + d);
    if (d >= page.thin_limit || int64_t{d} <= -6 * int64_t{page.thin_limit}) {
        h = h_pixels(run, dvi_h);
        return true;
    }
    h = wrapped(int64_t{h} + h_pixels(run, d));
    h = corrected(h, h_pixels(run, dvi_h), page.max_drift);
    return false;
}

void move_right(Run& run, int32_t d)
{
    move_h_by(run, packet_amount(run, d), run.pages.page.h, run.pages.page.dvi_h);
}

void move_down(Run& run, int32_t d)
{
    d = packet_amount(run, d);
    run.pages.page.dvi_v = wrapped(int64_t{run.pages.page.dvi_v} + d);
    if (d >= run.pages.page.v_small_limit || int64_t{d} <= -int64_t{run.pages.page.v_small_limit}) {
        run.pages.page.v = v_pixels(run, run.pages.page.dvi_v);
    } else {
        run.pages.page.v = wrapped(int64_t{run.pages.page.v} + v_pixels(run, d));
        run.pages.page.v = corrected(run.pages.page.v, v_pixels(run, run.pages.page.dvi_v), run.pages.page.v_max_drift);
    }
}

void push_position(Run& run, int32_t h, int32_t dvi_h)
{
    if (run.pages.page.depth >= position_stack_size - 1)
        fatal_error("! Out of stack space");
    run.pages.page.stack[run.pages.page.depth++] = {h, run.pages.page.v, dvi_h, run.pages.page.dvi_v, run.pages.page.w, run.pages.page.x, run.pages.page.y, run.pages.page.z};
}

void pop_position(Run& run)
{
    if (run.pages.page.depth == 0)
        fatal_error("! More pops than pushes");
    const SavedPosition& s = run.pages.page.stack[--run.pages.page.depth];
    run.pages.page.h = s.h;
    run.pages.page.v = s.v;
    run.pages.page.dvi_h = s.dvi_h;
    run.pages.page.dvi_v = s.dvi_v;
    run.pages.page.w = s.w;
    run.pages.page.x = s.x;
    run.pages.page.y = s.y;
    run.pages.page.z = s.z;
}

void font_became_current(Run& run, FontDesc* font)
{
    run.pages.virtual_chars.cur_font = font;
    run.pages.page.thin_limit = font ? font->thin_space : run.pages.page.v_small_limit;
}

void select_font(Run& run, int32_t number)
{
    // The section scan has rejected undefined numbers already.
    font_became_current(run, &selected_font(run, number, true));
}

// The packet runs from the character's reference point; the position after
// the character is saved for its end.
void start_virtual_char(Run& run, const CharDesc& c, bool set)
{
    int32_t h = set ? wrapped(int64_t{run.pages.page.h} + c.pixel_width) : run.pages.page.h;
    int32_t dvi_h = set ? wrapped(int64_t{run.pages.page.dvi_h} + c.tfm_width) : run.pages.page.dvi_h;
    push_position(run, h, dvi_h);
    run.pages.page.w = run.pages.page.x = run.pages.page.y = run.pages.page.z = 0;
    enter_virtual_char(run, c);
    FontMapEntry* first = run.pages.virtual_chars.cur_font_map;
    font_became_current(run, first ? first->font : nullptr);
}

// A packet that ends within a pixel of the character's rounded advance
// keeps its own position; further away, the advance wins.
void end_virtual_char(Run& run)
{
    leave_virtual_char(run);
    font_became_current(run, run.pages.virtual_chars.cur_font);
    if (run.pages.page.depth == 0)
        fatal_error("! More pops than pushes");
    SavedPosition& top = run.pages.page.stack[run.pages.page.depth - 1];
    int64_t saved = top.h;
    if (saved - 2 < run.pages.page.h && run.pages.page.h < saved + 2)
        top.h = run.pages.page.h;
    pop_position(run);
}

// to_output: the sink is the output sink, whose character function is
// called directly (see output_character). Inline: the page's characters
// are most of its commands.
template <bool to_output>
inline void character(Run& run, int code, bool set)
{
    FontDesc* font = run.pages.virtual_chars.cur_font;
    if (!font)
        fatal_error("! Bad DVI file: no font selected");
    const CharDesc& c = font->chars[code];
    if ((c.flags & char_exists) && font->load_state == load_virtual) {
        if constexpr (!to_output)
            if (run.pages.page.sink.virtual_character)
                run.pages.page.sink.virtual_character(run.pages.page.sink.context, *font, c, code, {run.pages.page.dvi_h, run.pages.page.dvi_v},
                                            {run.pages.page.h, run.pages.page.v});
        start_virtual_char(run, c, set);
        return;
    }
    if constexpr (to_output)
        draw_output_character(run.output, *font, c, code, {run.pages.page.h, run.pages.page.v});
    else
        run.pages.page.sink.character(run.pages.page.sink.context, *font, c, code, {run.pages.page.dvi_h, run.pages.page.dvi_v}, {run.pages.page.h, run.pages.page.v});
    if (set)
        advance(run, c.tfm_width, c.pixel_width);
    else
        h_drift(run);
}

// The horizontal movements: right, w and x in each of their forms.
constexpr bool moves_right(DviKind kind)
{
    return kind == DviKind::right || kind == DviKind::w0 || kind == DviKind::w || kind == DviKind::x0 ||
           kind == DviKind::x;
}

// The amount of a horizontal movement (moves_right) whose parameter, if it
// has one, starts at `at` with four bytes to read there; w and x take their
// new values.
int32_t horizontal_amount(Run& run, const DviCommand& command, const unsigned char* at)
{
    PageState& page = run.pages.page;
    switch (command.kind) {
    case DviKind::w:
        return page.w = parameter_in_word(command, at);
    case DviKind::w0:
        return page.w;
    case DviKind::x:
        return page.x = parameter_in_word(command, at);
    case DviKind::x0:
        return page.x;
    default:
        return parameter_in_word(command, at);
    }
}

// Makes a horizontal movement (moves_right); false for any other command.
bool horizontal_move(Run& run, const DviCommand& command)
{
    PageState& page = run.pages.page;
    switch (command.kind) {
    case DviKind::right:
        move_right(run, dvi_parameter(run.dvi_input, command));
        return true;
    case DviKind::w:
        page.w = dvi_parameter(run.dvi_input, command);
        [[fallthrough]];
    case DviKind::w0:
        move_right(run, page.w);
        return true;
    case DviKind::x:
        page.x = dvi_parameter(run.dvi_input, command);
        [[fallthrough]];
    case DviKind::x0:
        move_right(run, page.x);
        return true;
    default:
        return false;
    }
}

// The letters of words: set_char commands (0..127) of a font that is not
// virtual, read straight from the file's buffer, written to the output,
// with the horizontal movements between the words.
// Each does what character<true> does. The first letter drawn goes through
// draw_output_character, which moves the output to the word and selects
// its font; a letter that then starts where the one before it ended only
// adds its bytes to the open string literal. The positions and the
// literal's end stay in locals: the output's byte stores would otherwise
// make the compiler read them again for every letter.
void set_word(Run& run, FontDesc& font, int code)
{
    PageState& page = run.pages.page;
    OutputPart& out = run.output;
    OutputState& o = out.output_state;
    PositionState& p = out.positions;
    DviInput& in = run.dvi_input;
    const unsigned char* at = in.buffer_pos;
    const unsigned char* end = in.buffer_end;
    const int32_t v = page.v;
    const double conv = page.conv;
    const int64_t max_drift = page.max_drift;
    const double bound = drift_bound(max_drift);
    const double room = drift_room(max_drift);
    const LetterDrift& step = letter_drift(page, font);
    // After a large movement the position is the exact one rounded: half a
    // pixel away from it at most.
    const int letters_after_rounding = letters_for_drift(0.5, room, step);
    // Letters that follow before the next check of the drift and of the
    // buffer's end (letters_unchecked).
    int unchecked = 0;
    int32_t h = page.h;
    int32_t dvi_h = page.dvi_h;
    char* const literal_full = o.pending_string + string_split_length;
    // The open literal's end. Before the first draw it stands at the end of
    // the literal's buffer, where no literal ends (a full one ends a letter
    // past literal_full at most): beyond literal_full, so that the letter's
    // one test sends the first letter to be drawn.
    char* const none = o.pending_string + sizeof o.pending_string;
    char* literal = none;
    int32_t drawn_h = 0;        // where the last letter drawn stood
    int32_t out_h = 0;          // where it ended
    // The locals back into the output, the page and the input, so that
    // others may go on from there.
    auto hand_back = [&] {
        if (literal != none) {
            o.pending_length = static_cast<int>(literal - o.pending_string);
            p.cur_h = drawn_h;
            p.out_h = out_h;
            literal = none;
        }
        in.buffer_pos = at;
        page.h = h;
        page.dvi_h = dvi_h;
    };
    for (;;) {
        const CharDesc& c = font.chars[code];
        if (c.flags & char_exists) {
            if (h == out_h && literal <= literal_full) {
                const StringByte& b = string_bytes[code];
                std::memcpy(literal, b.text, sizeof b.text);
                literal += b.length;
            } else {
                if (literal != none) {
                    o.pending_length = static_cast<int>(literal - o.pending_string);
                    p.out_h = out_h;
                }
                draw_output_character(out, font, c, code, {h, v});
                literal = o.pending_string + o.pending_length;
            }
            drawn_h = h;
            out_h = wrapped(int64_t{h} + c.pixel_width);
        }
        dvi_h = wrapped(int64_t{dvi_h} + c.tfm_width);
        h = wrapped(int64_t{h} + c.pixel_width);
        if (--unchecked < 0) {
            const double product = dvi_h * conv;
            if (!within_drift(h, product, bound))
                h = corrected(h, floor_to_int32(product + 0.5), max_drift);
            if (at == end)
                break;
            unchecked = letters_unchecked(letters_for_drift(product - h, room, step), h, dvi_h, end - at);
        }
        // The rest of the word while no check is due: each letter stands
        // where the one before ended, so it only adds its bytes to the open
        // literal (as many as surely fit: four bytes at most a letter).
        if (unchecked > 0 && h == out_h && literal <= literal_full) {
            const unsigned char* const from = at;
            const unsigned char* const stop = at + std::min<int>(unchecked, static_cast<int>((literal_full - literal) / 4) + 1);
            for (; at < stop && *at < op_set1; ++at) {
                const CharDesc& next = font.chars[*at];
                if (!(next.flags & char_exists))
                    break;
                const StringByte& b = string_bytes[*at];
                std::memcpy(literal, b.text, sizeof b.text);
                literal += b.length;
                // No sum can wrap: letters_unchecked keeps both positions
                // far enough from the ends of their range.
                dvi_h += next.tfm_width;
                h += next.pixel_width;
            }
            if (at != from) {
                unchecked -= static_cast<int>(at - from);
                drawn_h = h - font.chars[at[-1]].pixel_width;
                out_h = h;
            }
        }
        if (*at > op_set1 - 1) {
            // A horizontal movement. When the next word's letter follows
            // it in the buffer, that word goes on here (its first letter
            // moves the output to it, unless it stands where the literal
            // ends). With its parameter in the buffer (and more), it is
            // made on the locals; otherwise by the interpreter's own step.
            const DviCommand& command = dvi_commands[*at];
            if (!moves_right(command.kind))
                break;
            if (end - at > 4) {
                const int32_t d = horizontal_amount(run, command, at + 1);
                at += 1 + command.bytes;
                unchecked = move_h_by(run, d, h, dvi_h) ? letters_unchecked(letters_after_rounding, h, dvi_h, end - at) : 0;
            } else {
                ++at;
                hand_back();
                horizontal_move(run, command);
                at = in.buffer_pos;
                end = in.buffer_end;
                h = page.h;
                dvi_h = page.dvi_h;
                unchecked = 0;
            }
            if (at == end || *at > op_set1 - 1)
                break;
        }
        code = *at++;
    }
    hand_back();
}

// Rules cover every pixel they touch: both sides are rounded up.
void rule(Run& run, bool set)
{
    int32_t height = dvi_signed_quad(run.dvi_input);
    int32_t width = dvi_signed_quad(run.dvi_input);
    int32_t pixel_width = 0;
    bool drawn = height > 0 && width > 0;
    width = packet_amount(run, width);
    if (drawn) {
        height = packet_amount(run, height);
        pixel_width = clamp_to_int32(width * run.pages.page.conv + 0.9999999);
        int32_t pixel_height = clamp_to_int32(height * run.pages.page.v_conv + 0.9999999);
        run.pages.page.sink.rule(run.pages.page.sink.context,
                       {{run.pages.page.dvi_h, run.pages.page.dvi_v}, {run.pages.page.h, run.pages.page.v}, height, width, pixel_height, pixel_width});
    }
    if (set)
        advance(run, width, pixel_width);
}

// The special's text is read here, whatever the sink does with it; one
// beyond the limits is read past.
void special(Run& run, int32_t length)
{
    if (length < 0 || length > max_special_length) {
        dvi_skip(run.dvi_input, length);
        return;
    }
    std::string& text = run.pages.page.special_text;
    text.resize(static_cast<size_t>(length));
    dvi_read_bytes(run.dvi_input, text.data(), length);
    run.pages.page.sink.special(run.pages.page.sink.context, {text.data(), length, {run.pages.page.dvi_h, run.pages.page.dvi_v}, {run.pages.page.h, run.pages.page.v}});
}

void start_page(Run& run, const PageSink& sink)
{
    run.pages.page.sink = sink;
    sink.begin_page(sink.context);
    const DviInput& in = run.dvi_input;
    run.pages.page.conv = in.conv;
    run.pages.page.v_conv = in.v_conv;
    run.pages.page.max_drift = run.facts.max_drift;
    run.pages.page.v_max_drift = run.facts.v_max_drift;
    run.pages.page.thin_limit = page_thin_limit(run.dvi_input);
    run.pages.page.v_small_limit = page_v_small_limit(run.dvi_input);
    run.pages.page.w = run.pages.page.x = run.pages.page.y = run.pages.page.z = 0;
    run.pages.page.depth = 0;
    const DviPoint origin = page_origin(run.dvi_input);
    run.pages.page.dvi_h = origin.h;
    run.pages.page.dvi_v = origin.v;
    run.pages.page.h = h_pixels(run, run.pages.page.dvi_h);
    run.pages.page.v = v_pixels(run, run.pages.page.dvi_v);
    run.pages.virtual_chars = VirtualChars{};
    run.dvi_input.packet_pos = nullptr;
    run.dvi_input.packet_end = nullptr;
}

// A command other than a character; false at the page's eop. Inline in
// read_page: a page has hundreds of them outside its words, and as a call
// each saved and restored the loop's registers.
[[gnu::always_inline]] inline bool other_command(Run& run, int c, const DviCommand& command)
{
    switch (command.kind) {
    case DviKind::set_char:
    case DviKind::set:
    case DviKind::put:
        break;   // read_page's own
    case DviKind::set_rule:
        rule(run, true);
        break;
    case DviKind::put_rule:
        rule(run, false);
        break;
    case DviKind::nop:
        break;
    case DviKind::eop:
        if (run.pages.virtual_chars.depth) {
            end_virtual_char(run);
            break;
        }
        run.pages.page.sink.end_page(run.pages.page.sink.context);
        return false;
    case DviKind::push:
        push_position(run, run.pages.page.h, run.pages.page.dvi_h);
        break;
    case DviKind::pop:
        pop_position(run);
        break;
    case DviKind::right:
    case DviKind::w0:
    case DviKind::w:
    case DviKind::x0:
    case DviKind::x:
        horizontal_move(run, command);
        break;
    case DviKind::down:
        move_down(run, dvi_parameter(run.dvi_input, command));
        break;
    case DviKind::y:
        run.pages.page.y = dvi_parameter(run.dvi_input, command);
        [[fallthrough]];
    case DviKind::y0:
        move_down(run, run.pages.page.y);
        break;
    case DviKind::z:
        run.pages.page.z = dvi_parameter(run.dvi_input, command);
        [[fallthrough]];
    case DviKind::z0:
        move_down(run, run.pages.page.z);
        break;
    case DviKind::fnt_num:
        select_font(run, c - op_fnt_num_0);
        break;
    case DviKind::fnt:
        select_font(run, dvi_parameter(run.dvi_input, command));
        break;
    case DviKind::xxx:
        special(run, dvi_parameter(run.dvi_input, command));
        break;
    case DviKind::fnt_def: {
        // Defined by the section scan already: number, checksum, sizes, names.
        dvi_skip(run.dvi_input, command.bytes + 12);
        int area = dvi_byte(run.dvi_input);
        dvi_skip(run.dvi_input, area + dvi_byte(run.dvi_input));
        break;
    }
    case DviKind::not_in_page:
        fatal_error("! synch");
    }
    return true;
}

template <bool to_output>
void read_page(Run& run, const PageSink& sink)
{
    start_page(run, sink);
    for (;;) {
        int c = dvi_byte(run.dvi_input);
        bool set = true;
        if (c >= op_set1) {
            const DviCommand& command = dvi_commands[c];
            if (command.kind != DviKind::set && command.kind != DviKind::put) {
                if (!other_command(run, c, command))
                    return;
                continue;
            }
            set = command.kind == DviKind::set;
            c = dvi_byte(run.dvi_input);   // set1, put1: the code follows
        } else if (to_output && !run.dvi_input.packet_pos) {
            FontDesc* font = run.pages.virtual_chars.cur_font;
            if (font && font->load_state != load_virtual) {
                set_word(run, *font, c);
                continue;
            }
        }
        character<to_output>(run, c, set);
    }
}

} // namespace

int32_t page_thin_limit(const DviInput& in)
{
    return clamp_to_int32(0.025 * settings.h_dpi / in.conv);
}

int32_t page_v_small_limit(const DviInput& in)
{
    return clamp_to_int32(0.025 * settings.v_dpi / in.v_conv);
}

DviPoint page_origin(const DviInput& in)
{
    // The -O offsets are in scaled points: 4736286.72 to the inch.
    double units_per_inch = settings.h_dpi / in.conv;
    return {clamp_to_int32(units_per_inch * settings.h_offset / 4736286.72),
            clamp_to_int32(units_per_inch * settings.v_offset / 4736286.72)};
}

void forget_letter_drifts(PageState& page)
{
    page.letter_drift_count = 0;
}

void interpret_page_to(Run& run, const PageSink& sink)
{
    // The same call either way; directly is faster.
    if (sink.character == output_character)
        read_page<true>(run, sink);
    else
        read_page<false>(run, sink);
}

void interpret_page(Run& run)
{
    read_page<true>(run, output_sink(run));
}

PixelPoint page_pixel_position(Run& run)
{
    return {run.pages.page.h, run.pages.page.v};
}

/*
 * Reads and carries out the "ky:" specials. parse_ky only reads: it picks the command word and
 * fills a KyCommand. do_ky_special syncs the output position, parses, and either calls the
 * command's handler, which writes PostScript at the page's current position, or reports an unknown
 * command. Numbered points sit in KyState's table of chains; define_point fills it, find_point
 * searches it, and reset_points moves its records to a spare list for reuse.
 */
#include "specials/ky_special.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/settings.h"
#include "output/primitives.h"
#include "specials/picture_output.h"
#include "specials/pictures.h"
#include "specials/special_kit.h"
#include "output/output_part.h"
#include "specials/special_part.h"


namespace {

// per_inch is how many of the unit make an inch; to_pixels divides the dpi-scaled value by it.
struct Unit {
    const char name[3];
    float per_inch;
};

constexpr Unit units[] = {
    {"pt", 72.27f}, {"pc", 6.0225f}, {"in", 1.0f},     {"bp", 72.0f},         {"cm", 2.54f},
    {"mm", 25.4f},  {"dd", 67.54151f}, {"cc", 5.628459f}, {"sp", 4736286.72f},
};

// Names of graph files are collected in a buffer of this size.
constexpr size_t graph_name_size = 100;

bool blank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

char* skip_blanks(char* p)
{
    while (blank(*p))
        ++p;
    return p;
}

// A number and a unit of at most two letters, blanks allowed before the
// unit: the value in pixels, or none when either is missing or unknown.
bool read_width(const SpecialContext& ctx, const char* text, double& pixels)
{
    float number = 0;
    char unit[3] = "";
    // Only the number is required. "%2s" skips blanks and takes up to two characters, so "2 pt"
    // gives 2 and pt. "2 points" gives po, which no entry matches, so no width is read.
    if (std::sscanf(text, "%f%2s", &number, unit) < 1 || !std::isfinite(number))
        return false;
    pixels = to_pixels(ctx, number, unit);
    return pixels != -1;
}

void width_out(const SpecialContext& ctx, double pixels)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f setlinewidth", page_line_width(ctx, pixels));
    cmd_out(ctx.output.output_state, buffer);
}

void linewidth(const SpecialContext& ctx, const KyCommand& k)
{
    if (!k.width_given) {
        special_error(ctx, "Unknown ky: special width");
        return;
    }
    const double w = k.width;
    width_out(ctx, w);
    if (debugging(debug_specials))
        std::fprintf(stderr, "ky special: Linewidth set to %.1f dots\n", w);
}

void moveto(const SpecialContext& ctx, const KyCommand&)
{
    const PositionState& p = ctx.output.positions;
    if (debugging(debug_specials))
        std::fprintf(stderr, "ky special: moveto %ld,%ld\n", static_cast<long>(p.cur_h), static_cast<long>(p.cur_v));
    // Writes nothing; it only records the position where the next lineto starts.
    ctx.specials.ky.last_h = p.cur_h;
    ctx.specials.ky.last_v = p.cur_v;
}

void lineto(const SpecialContext& ctx, const KyCommand&)
{
    const PositionState& p = ctx.output.positions;
    if (debugging(debug_specials))
        std::fprintf(stderr, "ky special: lineto %ld,%ld\n", static_cast<long>(p.cur_h), static_cast<long>(p.cur_v));
    // Strokes a new path from the recorded position to the current one, then records the current
    // one, so a run of linetos draws segments end to end.
    cmd_out(ctx.output.output_state, "np");
    num_out(ctx.output.output_state, ctx.specials.ky.last_h);
    num_out(ctx.output.output_state, ctx.specials.ky.last_v);
    cmd_out(ctx.output.output_state, "a");
    num_out(ctx.output.output_state, p.cur_h);
    num_out(ctx.output.output_state, p.cur_v);
    cmd_out(ctx.output.output_state, "li");
    cmd_out(ctx.output.output_state, "st");
    ctx.specials.ky.last_h = p.cur_h;
    ctx.specials.ky.last_v = p.cur_v;
}

// A point number: an optional sign and digits (0 when there are none),
// taken as a 16-bit number like the table holds; end is left after it.
int16_t point_number(char* text, char** end)
{
    // strtol's long result is cut to 16 bits, so 70000 becomes 4464 (70000 - 65536).
    long n = std::strtol(text, end, 10);
    if (*end == text)
        return 0;
    return static_cast<int16_t>(n);
}

void point(const SpecialContext& ctx, const KyCommand& k)
{
    const int16_t number = k.first;
    // A number already set on this page just takes the new coordinates.
    KyPoint* p = define_point(ctx, number, ctx.output.positions.cur_h, ctx.output.positions.cur_v);
    if (debugging(debug_specials))
        std::fprintf(stderr, "ky special: Point %d is %ld,%ld\n", number, static_cast<long>(p->h),
                     static_cast<long>(p->v));
}

// One end of a line: the number, an optional letter h, v or p (accepted
// and of no effect), blanks and one comma.
int16_t line_end(char*& p)
{
    int16_t number = point_number(p, &p);
    if (*p == 'h' || *p == 'v' || *p == 'p')
        ++p;
    p = skip_blanks(p);
    if (*p == ',')
        ++p;
    p = skip_blanks(p);
    return number;
}

void line(const SpecialContext& ctx, const KyCommand& k)
{
    const int16_t first = k.first, second = k.second;
    const double w = k.width;
    const bool width_given = k.width_given;
    if (debugging(debug_specials))
        std::fprintf(stderr, "ky special: Line from point %d to point %d\n", first, second);
    // Both ends are looked up before anything is written: once special
    // errors are no longer reported, a line to an unknown point is skipped
    // rather than drawn from undefined coordinates.
    const KyPoint* from = find_point(ctx, first);
    const KyPoint* to = find_point(ctx, second);
    if (!from || !to)
        return;
    cmd_out(ctx.output.output_state, "np");
    if (width_given) {
        if (debugging(debug_specials))
            std::fprintf(stderr, "ky special: Linewidth temporarily set to %.1f dots\n", w);
        cmd_out(ctx.output.output_state, "currentlinewidth");   // the width to restore stays on the operand stack
        width_out(ctx, w);
    }
    num_out(ctx.output.output_state, from->h);
    num_out(ctx.output.output_state, from->v);
    cmd_out(ctx.output.output_state, "a");
    num_out(ctx.output.output_state, to->h);
    num_out(ctx.output.output_state, to->v);
    cmd_out(ctx.output.output_state, "li");
    cmd_out(ctx.output.output_state, "st");
    // Pops the width that currentlinewidth left on the operand stack, so the line's own width ends
    // with the line.
    if (width_given)
        cmd_out(ctx.output.output_state, "setlinewidth");
}

void message(const SpecialContext&, const KyCommand& k)
{
    // Skips exactly the word "message"; any blanks after it are printed as they stand.
    note_line(format_text("ky message: %s\n", k.command + 7).c_str());
}

// Digits, a decimal point, exponent letters, signs and the unit's letters.
char* skip_size(char* p)
{
    // Stops at a blank or comma, so for "3cm, 2in" the cursor lands on the comma before 2in.
    while (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-' || *p == '+'))
        ++p;
    return p;
}

char* skip_blanks_and_commas(char* p)
{
    while (blank(*p) || *p == ',')
        ++p;
    return p;
}

// A wanted size in pixels, or -1 when none can be read.
double graph_size(const SpecialContext& ctx, const char* text)
{
    double pixels = -1;
    return read_width(ctx, text, pixels) ? pixels : -1;
}

void graph(const SpecialContext& ctx, const KyCommand& k)
{
    char* name = k.name;
    const size_t length = k.name_length;
    // An empty name is only noted with note_line, not reported as a special error.
    if (length == 0) {
        note_line("ky:graph: no file given\n");
        return;
    }
    // The name needs room for its end byte too, so it may have at most 99 characters.
    if (length >= graph_name_size) {
        special_error(ctx, format_text("ky:graph: file name too long: %.*s", static_cast<int>(length), name).c_str());
        return;
    }
    // parse_ky leaves the name unended; it is cut here, just before use, by overwriting the
    // character after it.
    name[length] = '\0';
    include_graph(ctx, name, k.graph_width, k.graph_height);
}

struct KyWordName {
    const char* name;
    KyWord word;
};

// Tested in this order: "lineto" and "linewidth" before "line".
constexpr KyWordName ky_words[] = {
    {"linewidth", KyWord::linewidth}, {"moveto", KyWord::moveto}, {"lineto", KyWord::lineto},
    {"point", KyWord::point},         {"line", KyWord::line},     {"message", KyWord::message},
    {"graph", KyWord::graph},
};

void read_graph(const SpecialContext& ctx, KyCommand& k)
{
    // k.command + 5 skips "graph"; the name runs to the first blank or comma.
    char* name = skip_blanks(k.command + 5);
    char* p = name;
    while (*p && !blank(*p) && *p != ',')
        ++p;
    k.name = name;
    k.name_length = static_cast<size_t>(p - name);
    p = skip_blanks_and_commas(p);
    // Width and height are both optional; a width alone leaves the height at -1.
    if (*p) {
        k.graph_width = graph_size(ctx, p);
        p = skip_blanks_and_commas(skip_size(p));
        // to_pixels uses the horizontal resolution, so the height is rescaled to vertical pixels:
        // 1in at 300 by 600 dpi gives 300, then 600.
        if (*p)
            k.graph_height = graph_size(ctx, p) * ctx.settings.v_dpi / ctx.settings.h_dpi;
    }
}

} // namespace

double to_pixels(const SpecialContext& ctx, double value, const char* unit)
{
    // Units are matched exactly. 1in at 300 dpi is 300 pixels, and so is 72.27pt (300 * 72.27 /
    // 72.27).
    for (const Unit& u : units) {
        if (std::strcmp(unit, u.name) != 0)
            continue;
        double pixels = ctx.settings.h_dpi * value / u.per_inch;
        if (std::isnan(pixels))
            return -1;
        // NaN counts as failure. Any other result outside the int32_t range, even infinity, is
        // clamped to its nearer end.
        return pixels > INT32_MAX ? INT32_MAX : pixels < INT32_MIN ? INT32_MIN : pixels;
    }
    return -1;
}

void reset_points(const SpecialContext& ctx)
{
    // Each chain is emptied by pushing its records one by one onto the spare list; nothing is
    // walked when no point was set since the last reset.
    if (ctx.specials.ky.points_used) {
        for (KyPoint*& chain : ctx.specials.ky.chains) {
            while (KyPoint* p = chain) {
                chain = p->next;
                p->next = ctx.specials.ky.spare;
                ctx.specials.ky.spare = p;
            }
        }
    }
    ctx.specials.ky.points_used = false;
}

KyPoint* define_point(const SpecialContext& ctx, int16_t number, int32_t h, int32_t v)
{
    ctx.specials.ky.points_used = true;
    // The 16-bit number is promoted to int before std::abs, so -32768 takes chain 85 (32768 mod
    // 161), and 5 and -5 share chain 5.
    KyPoint*& chain = ctx.specials.ky.chains[std::abs(number) % ky_point_chains];
    KyPoint* p = chain;
    while (p && p->number != number)
        p = p->next;
    // A new number takes a spare record first, allocates only when none is left, and goes to the
    // front of its chain.
    if (!p) {
        if (ctx.specials.ky.spare) {
            p = ctx.specials.ky.spare;
            ctx.specials.ky.spare = p->next;
        } else {
            p = allocate_record<KyPoint>();
        }
        p->number = number;
        p->next = chain;
        chain = p;
    }
    p->h = h;
    p->v = v;
    return p;
}

KyPoint* find_point(const SpecialContext& ctx, int16_t number)
{
    // The chains are searched only when a point was set since the last reset.
    if (ctx.specials.ky.points_used)
        for (KyPoint* p = ctx.specials.ky.chains[std::abs(number) % ky_point_chains]; p; p = p->next)
            if (p->number == number)
                return p;
    // If special_fatal_error returns, the caller gets nullptr; line checks for this and draws
    // nothing.
    special_fatal_error(ctx, format_text("!ky: point %d not defined", number).c_str());
    return nullptr;
}

KyCommand parse_ky(const SpecialContext& ctx, char* text)
{
    KyCommand k;
    // text + 3 skips "ky:"; blanks may come before the command word.
    k.command = skip_blanks(text + 3);
    // Words match as prefixes of the text, so "pointer" is read as point.
    for (const KyWordName& w : ky_words) {
        if (starts_with(k.command, w.name)) {
            k.word = w.word;
            break;
        }
    }
    char* p = nullptr;
    switch (k.word) {
    case KyWord::linewidth:
        k.width_given = read_width(ctx, skip_blanks(k.command + 9), k.width);
        break;
    case KyWord::point:
        k.first = point_number(skip_blanks(k.command + 5), &p);
        break;
    case KyWord::line:
        p = skip_blanks(k.command + 4);
        k.first = line_end(p);
        k.second = line_end(p);
        k.width_given = read_width(ctx, p, k.width);
        break;
    case KyWord::graph:
        read_graph(ctx, k);
        break;
    default:
        break;
    }
    return k;
}

void do_ky_special(const SpecialContext& ctx, char* text)
{
    sync_position(ctx.output.output_state, ctx.output.positions);
    const KyCommand k = parse_ky(ctx, text);
    switch (k.word) {
    case KyWord::linewidth: linewidth(ctx, k); return;
    case KyWord::moveto: moveto(ctx, k); return;
    case KyWord::lineto: lineto(ctx, k); return;
    case KyWord::point: point(ctx, k); return;
    case KyWord::line: line(ctx, k); return;
    case KyWord::message: message(ctx, k); return;
    case KyWord::graph: graph(ctx, k); return;
    case KyWord::unknown: break;
    }
    // An unknown command is reported with the whole special text, "ky:" included.
    special_error(ctx, format_text("Unknown ky: command (%s) in \\special will be ignored", text).c_str());
}

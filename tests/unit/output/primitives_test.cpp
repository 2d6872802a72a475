// The output primitives: token spacing and line breaks, string literals,
// hexadecimal data, and the movement and rule commands.
#include <climits>
#include <string>

#include "output/primitives.h"
#include "support/in_process.h"
#include "support/sample_font.h"
#include "support/output_capture.h"
#include "output/output_part.h"
#include "support/test_run.h"

using Primitives = QuillTest;

namespace {

std::string repeat(char c, int n)
{
    // Builds a body of n copies of c, so tokens and literals of exact lengths can be made.
    return std::string(static_cast<size_t>(n), c);
}

// Starts a capture with the column counter and break flag as given.
void at_column(int line_pos, bool after_break)
{
    // line_pos is the column the next output starts at. A true after_break means, as the cases
    // show, that the next token needs no separating blank.
    test_run.output.output_state.line_pos = line_pos;
    test_run.output.output_state.after_break = after_break;
}

} // namespace

TEST_F(Primitives, TokensBreakAtFiftyTwoAfterATokenAndAtSeventyTwo)
{
    const struct {
        int line_pos;
        bool after_break;
        int length;
        const char* expect;   // "B" stands for a line break, "_" for a blank
        int column;
    } cases[] = {
        {51, false, 5, "_T", 57},     // below 52: blank and token
        {52, false, 5, "BT", 5},      // 52 columns filled: break
        {52, true, 19, "T", 71},      // right after a literal: no blank, no break
        {52, true, 20, "BT", 20},     // 52 + 20 reaches 72
        {0, true, 72, "BT", 72},      // a token longer than the line still breaks once
        {40, false, 31, "_T", 72},    // 40 + 31 < 72: blank, line ends at 72
        {40, false, 32, "BT", 32},
    };
    for (const auto& c : cases) {
        OutputCapture out;
        at_column(c.line_pos, c.after_break);
        std::string token = repeat('t', c.length);
        // A token breaks the line when line_pos plus its length reaches 72. When it would need a
        // blank (after_break false), it also breaks once line_pos is 52 or more; otherwise the
        // blank goes first. The column then becomes the length after a break, or line_pos + 1 +
        // length after a blank: 51 + 1 + 5 = 57.
        cmd_out(test_run.output.output_state, token.c_str());
        std::string expect;
        // Rebuilds the expected text from the pattern, putting the same token at each T.
        for (const char* p = c.expect; *p; ++p)
            expect += *p == 'B' ? "\n" : *p == '_' ? " " : token;
        EXPECT_EQ(out.text(), expect) << c.line_pos << "+" << c.length;
        EXPECT_EQ(test_run.output.output_state.line_pos, c.column);
        // Every token clears the flag, so the token after it gets a blank.
        EXPECT_FALSE(test_run.output.output_state.after_break);
    }
}

TEST_F(Primitives, CharacterCommandsBreakOnlyPastSeventyTwo)
{
    const struct {
        int line_pos;
        bool after_break;
        const char* expect;
        int column;
    } cases[] = {
        {70, true, "p", 71},
        {71, true, "\np", 1},
        {51, false, " p", 53},
        {52, false, "\np", 1},
    };
    for (const auto& c : cases) {
        OutputCapture out;
        at_column(c.line_pos, c.after_break);
        // The same rule as for tokens, with length 1. From 71 the letter would reach 72, so it
        // starts a new line at column 1. At 51 without the flag a blank goes first, ending at 53.
        char_cmd(test_run.output.output_state, 'p');
        EXPECT_EQ(out.text(), c.expect) << c.line_pos;
        EXPECT_EQ(test_run.output.output_state.line_pos, c.column);
    }
}

TEST_F(Primitives, NumbersAndTokensAfterALiteral)
{
    OutputCapture out;
    // Integers are written plainly and floats with two decimals, so -0.125 prints as -0.12. A
    // literal after a number follows it with no blank.
    num_out(test_run.output.output_state, -314);
    float_out(test_run.output.output_state, 2.5);
    float_out(test_run.output.output_state, -0.125);
    string_char_out(test_run.output.output_state, 'A');
    num_out(test_run.output.output_state, 7);   // shows the pending string first
    // The line command stands on a line of its own, with a newline before TeXDict and another
    // before begin.
    line_cmd_out(test_run.output.output_state, "TeXDict");
    cmd_out(test_run.output.output_state, "begin");
    EXPECT_EQ(out.text(), "-314 2.50 -0.12(A)p 7\nTeXDict\nbegin");
}

// Numbers of every width, also where the buffer has less room left than
// the widest number takes.
TEST_F(Primitives, NumbersOfEveryWidthAtTheEndOfTheBuffer)
{
    const struct {
        long n;
        const char* text;
    } numbers[] = {
        {0, "0"},
        {-1, "-1"},
        {1234567890L, "1234567890"},
        {LONG_MAX, "9223372036854775807"},
        {LONG_MIN, "-9223372036854775808"},
    };
    for (const auto& number : numbers) {
        // Rooms of 0 to 24 bytes put the buffer end inside every number, LONG_MIN's 20 characters
        // included, so num_out must write out the buffer without cutting or repeating digits.
        for (size_t room = 0; room <= 24; ++room) {
            OutputCapture out;
            // Filling output_buffer_size - room bytes leaves exactly room bytes free for the
            // number.
            const std::string filler(output_buffer_size - room, 'x');
            out_bytes(test_run.output.output_state, filler.data(), filler.size());
            // Column 0 with the flag set means no blank or break goes before the number, so the
            // text is just filler and digits.
            at_column(0, true);
            num_out(test_run.output.output_state, number.n);
            cmd_out(test_run.output.output_state, "n");
            EXPECT_EQ(out.text(), filler + number.text + " n") << number.text << ", room " << room;
            // The next room value starts from a fresh state, so its filler again leaves exactly
            // room bytes.
            test_run.output.output_state = OutputState{};
        }
    }
}

TEST_F(Primitives, StringEscapes)
{
    const struct {
        unsigned char c;
        const char* literal;
    } cases[] = {
        {'a', "(a)"},      {' ', "( )"},      {'~', "(~)"},      {0, "(\\000)"},
        {10, "(\\012)"},   {31, "(\\037)"},   {127, "(\\177)"},  {128, "(\\200)"},
        {255, "(\\377)"},  {'%', "(\\045)"},  {'(', "(\\()"},    {')', "(\\))"},
        {'\\', "(\\\\)"},
    };
    for (const auto& c : cases) {
        OutputCapture out;
        // Printable ASCII is written as is, except that parentheses and backslash get a backslash.
        // Control characters, 127 and above, and % become three-digit octal, so 10 is \012 and 255
        // is \377.
        string_char_out(test_run.output.output_state, c.c);
        string_end(test_run.output.output_state);
        EXPECT_EQ(out.text(), c.literal) << int(c.c);
        // Closing a literal sets the break flag and clears the pending count.
        EXPECT_TRUE(test_run.output.output_state.after_break);
        EXPECT_EQ(test_run.output.output_state.pending_length, 0);
    }
}

TEST_F(Primitives, LongStringsSplitAfterSixtySevenCharacters)
{
    OutputCapture out;
    // The 68th character does not fit, so the first 67 are closed and shown with p, and the last
    // stays pending.
    for (int i = 0; i < 68; ++i)
        string_char_out(test_run.output.output_state, 'a');
    EXPECT_EQ(test_run.output.output_state.pending_length, 1);
    string_end(test_run.output.output_state);
    // The first literal fills 69 columns and p the 70th, so the next
    // literal starts a line.
    EXPECT_EQ(out.text(), "(" + repeat('a', 67) + ")p\n(a)");

    // An escape may take the literal to 70 characters before it is split.
    OutputCapture escaped;
    for (int i = 0; i < 66; ++i)
        string_char_out(test_run.output.output_state, 'b');
    // 200 becomes the four-character escape \310, taking the literal from 66 to 70 characters.
    // Only then does c force the split.
    string_char_out(test_run.output.output_state, 200);
    string_char_out(test_run.output.output_state, 'c');
    string_end(test_run.output.output_state);
    // The escaped literal starts a new line because the column after (a) is 3, and 3 + 70 reaches
    // 70. After the parentheses the column is 72, so p goes to the next line.
    EXPECT_EQ(escaped.text(), "\n(" + repeat('b', 66) + "\\310)\np(c)");
}

TEST_F(Primitives, LiteralsBreakTheLineWhenTheyWouldReachSeventy)
{
    const struct {
        int line_pos;
        int chars;
        bool breaks;
    } cases[] = {{60, 9, false}, {60, 10, true}, {0, 67, false}};
    // A literal breaks the line when line_pos plus its characters reaches 70: 60 + 9 = 69 stays,
    // while 60 + 10 = 70 breaks. The column afterwards counts both parentheses, so 60 + 9 + 2 =
    // 71.
    for (const auto& c : cases) {
        OutputCapture out;
        at_column(c.line_pos, false);
        for (int i = 0; i < c.chars; ++i)
            string_char_out(test_run.output.output_state, 'x');
        string_end(test_run.output.output_state);
        EXPECT_EQ(out.text(), (c.breaks ? "\n(" : "(") + repeat('x', c.chars) + ")") << c.line_pos;
        EXPECT_EQ(test_run.output.output_state.line_pos, (c.breaks ? 0 : c.line_pos) + c.chars + 2);
    }
}

TEST_F(Primitives, HexadecimalDataFillsTheLines)
{
    unsigned char bytes[100];
    // The cast wraps the values, so the bytes run 250, 1, 8 and on, written FA, 01, 08.
    for (int i = 0; i < 100; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 250);
    std::string digits;
    for (unsigned char b : bytes) {
        digits += "0123456789ABCDEF"[b >> 4];
        digits += "0123456789ABCDEF"[b & 15];
    }
    OutputCapture out;
    hex_out(test_run.output.output_state, bytes, 100);
    // 100 bytes are 200 digits, which fill lines of 72, 72 and 56, leaving the column at 56.
    EXPECT_EQ(out.text(), digits.substr(0, 72) + "\n" + digits.substr(72, 72) + "\n" + digits.substr(144));
    EXPECT_EQ(test_run.output.output_state.line_pos, 56);

    // From column 71 a new line starts first; from 70 one byte still fits.
    OutputCapture late;
    // Two digits from column 71 would end at 73, past 72, so a newline comes first. From 70 they
    // end exactly at 72, and the second byte starts the next line.
    at_column(71, false);
    hex_out(test_run.output.output_state, bytes, 1);
    EXPECT_EQ(late.text(), "\nFA");
    OutputCapture fits;
    at_column(70, false);
    hex_out(test_run.output.output_state, bytes, 2);
    EXPECT_EQ(fits.text(), "FA\n01");
    EXPECT_FALSE(test_run.output.output_state.after_break) << "hex data leaves the break flag alone";
}

// A line of digits that does not fit the room left in the buffer: the
// buffer is written out first, and nothing is lost or doubled at its end.
TEST_F(Primitives, HexadecimalDataAtTheEndOfTheBuffer)
{
    unsigned char bytes[80];
    std::string digits;
    for (int i = 0; i < 80; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 13 + 5);
        digits += "0123456789ABCDEF"[bytes[i] >> 4];
        digits += "0123456789ABCDEF"[bytes[i] & 15];
    }
    // Rooms from 0 to 150 in steps of 3 put the buffer end inside the first line, at its newline,
    // and inside the later lines.
    for (size_t room = 0; room <= 150; room += 3) {
        OutputCapture out;
        const std::string filler(output_buffer_size - room, 'x');
        out_bytes(test_run.output.output_state, filler.data(), filler.size());
        at_column(0, false);
        hex_out(test_run.output.output_state, bytes, 80);
        EXPECT_EQ(out.text(), filler + digits.substr(0, 72) + "\n" + digits.substr(72, 72) + "\n" + digits.substr(144))
            << room;
        test_run.output.output_state = OutputState{};
    }
}

TEST_F(Primitives, RawCharactersWrapAtSeventyTwo)
{
    OutputCapture out;
    // From 71 the first raw character ends the line at 72, and the second starts a new one. Unlike
    // hex data, that break sets the flag.
    at_column(71, false);
    raw_char_out(test_run.output.output_state, '<');
    raw_char_out(test_run.output.output_state, '>');
    EXPECT_EQ(out.text(), "<\n>");
    EXPECT_TRUE(test_run.output.output_state.after_break);
}

TEST_F(Primitives, FontNames)
{
    const struct {
        int n;
        const char* name;
    } cases[] = {{1, "Fa"}, {26, "Fz"}, {27, "FA"}, {52, "FZ"}, {53, "F0"}, {62, "F9"}, {63, "Ga"}, {124, "G9"}};
    for (const auto& c : cases) {
        char name[3];
        // Each first letter, starting at F, covers 62 numbers, and the second letter runs a to z,
        // A to Z, then 0 to 9. 63 begins G with a, and 124 is the 62nd number under G, giving 9.
        make_ps_font_name(name, c.n);
        EXPECT_STREQ(name, c.name) << c.n;
    }
}

TEST_F(Primitives, EveryMovementBranch)
{
    const struct {
        const char* what;
        int out_h, out_v, last_delta;
        bool pending;        // a string "(s)" is being collected
        int cur_h, cur_v;
        const char* expect;
        int new_last_delta;
    } cases[] = {
        {"nothing to do", 10, 20, 0, false, 10, 20, "", 0},
        {"first move of a page", unknown_position, unknown_position, 0, false, 100, 200, "100 200 a", 0},
        {"down only", 10, 20, 0, false, 10, 35, "15 x", 0},
        {"up only", 10, 20, 0, false, 10, 5, "-15 x", 0},
        {"down and across", 10, 20, 0, false, 11, 35, "11 35 a", 0},
        {"new line after a string", 10, 20, 0, true, 10, 35, "(s)10 35 y", 0},
        {"across without a string", 10, 20, 7, false, 30, 20, "20 w", 7},
        {"string, then -4", 10, 20, 9, true, 6, 20, "(s)l", 9},
        {"string, then -3", 10, 20, 9, true, 7, 20, "(s)m", 9},
        {"string, then -2", 10, 20, 9, true, 8, 20, "(s)n", 9},
        {"string, then -1", 10, 20, 9, true, 9, 20, "(s)o", 9},
        {"string, then 1", 10, 20, 9, true, 11, 20, "(s)q", 9},
        {"string, then 2", 10, 20, 9, true, 12, 20, "(s)r", 9},
        {"string, then 3", 10, 20, 9, true, 13, 20, "(s)s", 9},
        {"string, then 4", 10, 20, 9, true, 14, 20, "(s)t", 9},
        {"remembered - 4", 10, 20, 20, true, 26, 20, "(s)c", 16},
        {"remembered - 3", 10, 20, 20, true, 27, 20, "(s)d", 17},
        {"remembered - 2", 10, 20, 20, true, 28, 20, "(s)e", 18},
        {"remembered - 1", 10, 20, 20, true, 29, 20, "(s)f", 19},
        {"remembered", 10, 20, 20, true, 30, 20, "(s)g", 20},
        {"remembered + 1", 10, 20, 20, true, 31, 20, "(s)h", 21},
        {"remembered + 2", 10, 20, 20, true, 32, 20, "(s)i", 22},
        {"remembered + 3", 10, 20, 20, true, 33, 20, "(s)j", 23},
        {"remembered + 4", 10, 20, 20, true, 34, 20, "(s)k", 24},
        {"remembered + 5", 10, 20, 20, true, 35, 20, "(s)25 b", 25},
        {"remembered - 5", 10, 20, 20, true, 25, 20, "(s)15 b", 15},
        {"far left", 10, 20, 20, true, -90, 20, "(s)-100 b", -100},
        {"small delta beats the remembered one", 10, 20, 2, true, 12, 20, "(s)r", 2},
        {"remembered delta beyond 16 bits", 10, 20, 40000, true, 40012, 20, "(s)i", 40002},
        {"delta beyond 16 bits", 10, 20, 4464, true, 70010, 20, "(s)70000 b", 70000},
    };
    // With nothing pending: no move writes nothing, and an unknown position or a move in both
    // directions writes absolute "h v a". A vertical move alone writes "dv x" and a horizontal one
    // "dh w", leaving last_delta as it was.
    for (const auto& c : cases) {
        OutputCapture out;
        test_run.output.positions.out_h = c.out_h;
        test_run.output.positions.out_v = c.out_v;
        test_run.output.positions.last_delta = c.last_delta;
        test_run.output.positions.cur_h = c.cur_h;
        test_run.output.positions.cur_v = c.cur_v;
        if (c.pending)
            string_char_out(test_run.output.output_state, 's');
        // A pending literal is closed first. A vertical move then writes "h v y". A horizontal
        // delta from -4 to 4 writes one of l to o or q to t and keeps last_delta. A delta within 4
        // of last_delta writes c to k, with g for equal. Any other writes "dh b"; these last two
        // store the delta. The small-delta letter is tried first, so 2 against a remembered 2
        // gives r. 70000 and 4464 differ by exactly 65536, yet give b.
        sync_position(test_run.output.output_state, test_run.output.positions);
        EXPECT_EQ(out.text(), c.expect) << c.what;
        EXPECT_EQ(test_run.output.positions.last_delta, c.new_last_delta) << c.what;
        EXPECT_EQ(test_run.output.positions.out_h, c.cur_h) << c.what;
        EXPECT_EQ(test_run.output.positions.out_v, c.cur_v) << c.what;
        EXPECT_EQ(test_run.output.output_state.pending_length, 0) << c.what;
        test_run.output.output_state = OutputState{};
    }
}

// The literal and the one-letter movement after it near the end of the
// line (72 columns): the literal starts a new line when its line would
// reach column 70, the letter when it would pass the end; and near the
// end of the output buffer, whose flush must keep every byte.
TEST_F(Primitives, LiteralAndMovementAtTheEndOfTheLineAndBuffer)
{
    const struct {
        int line_pos;
        const char* expect;
        int line_pos_after;
    } lines[] = {
        {0, "(sss)g", 6},
        {64, "(sss)g", 70},
        {65, "(sss)g", 71},
        {66, "(sss)\ng", 1},
        {67, "\n(sss)g", 6},
        {72, "\n(sss)g", 6},
    };
    for (const auto& c : lines) {
        OutputCapture out;
        // out_h 10, last_delta 10 and cur_h 20 make the move equal to the remembered delta, so the
        // letter is g.
        test_run.output.positions.out_h = test_run.output.positions.last_delta = 10;
        test_run.output.positions.out_v = test_run.output.positions.cur_v = 20;
        test_run.output.positions.cur_h = 20;
        for (int i = 0; i < 3; ++i)
            string_char_out(test_run.output.output_state, 's');
        // Set after collecting, since the literal is only written when the move shows it.
        test_run.output.output_state.line_pos = c.line_pos;
        test_run.output.output_state.after_break = false;
        // The literal (sss) is 5 columns and breaks first when line_pos + 3 reaches 70, as from
        // 67. g breaks when it would reach 72, as from 66, where the literal ends at 71.
        sync_position(test_run.output.output_state, test_run.output.positions);
        EXPECT_EQ(out.text(), c.expect) << c.line_pos;
        EXPECT_EQ(test_run.output.output_state.line_pos, c.line_pos_after) << c.line_pos;
        test_run.output.output_state = OutputState{};
    }
    const std::string literal(60, 's');
    // A 60-character literal with its parentheses and g is 63 bytes, so rooms of 55 to 90 put the
    // buffer end inside it and just past it.
    for (size_t room = 55; room <= 90; ++room) {
        OutputCapture out;
        const std::string filler(output_buffer_size - room, 'x');
        out_bytes(test_run.output.output_state, filler.data(), filler.size());
        test_run.output.positions.out_h = test_run.output.positions.last_delta = 10;
        test_run.output.positions.out_v = test_run.output.positions.cur_v = 20;
        test_run.output.positions.cur_h = 20;
        for (char letter : literal)
            string_char_out(test_run.output.output_state, static_cast<unsigned char>(letter));
        sync_position(test_run.output.output_state, test_run.output.positions);
        EXPECT_EQ(out.text(), filler + "(" + literal + ")g") << room;
        test_run.output.output_state = OutputState{};
    }
}

// A move between positions far apart is wider than 32 bits; the prologue
// remembers it whole, and so must the next move's letter.
TEST_F(Primitives, RememberedDeltaWiderThanThirtyTwoBits)
{
    OutputCapture out;
    test_run.output.positions.out_v = test_run.output.positions.cur_v = 0;
    // The move from -2000000000 to 2000000000 is 4000000000, beyond the 32-bit range, and
    // last_delta must keep it whole.
    test_run.output.positions.out_h = -2000000000;
    test_run.output.positions.cur_h = 2000000000;
    string_char_out(test_run.output.output_state, 's');
    sync_position(test_run.output.output_state, test_run.output.positions);
    EXPECT_EQ(test_run.output.positions.last_delta, 4000000000L);
    test_run.output.positions.cur_h = 2000000000 - 294967296;   // 4000000000 taken in 32 bits
    string_char_out(test_run.output.output_state, 't');
    sync_position(test_run.output.output_state, test_run.output.positions);
    // The second move, -294967296, equals the remembered delta only when that is cut to 32 bits,
    // so it is written with b rather than g.
    EXPECT_EQ(out.text(), "(s)4000000000 b(t)-294967296 b");
}

TEST_F(Primitives, CharactersCollectIntoOneLiteral)
{
    OutputCapture out;
    // After the reset the position is unknown, so the first character is placed absolutely with a.
    reset_positions(test_run.output.positions);
    test_run.output.positions.cur_h = 100;
    test_run.output.positions.cur_v = 200;
    // As the output shows, the second argument is the character's advance, 10 for A, and font 1 is
    // selected as Fa before the first literal.
    draw_sample_char(1, 10, 'A');
    test_run.output.positions.cur_h = 110;   // exactly the width: no movement
    draw_sample_char(1, 11, 'B');
    test_run.output.positions.cur_h = 123;   // two pixels more than the width
    // 123 is 2 past 110 + 11, so (AB) is closed with r.
    draw_sample_char(1, 9, 'C');
    test_run.output.positions.cur_h = 132;
    // C's advance of 9 reaches exactly 132, but the change of font shows (C) with p and selects
    // Fb.
    draw_sample_char(2, 9, 'D');   // another font closes the literal
    test_run.output.positions.cur_h = 141;
    // A vertical move with (D) pending writes the absolute "141 240 y".
    test_run.output.positions.cur_v = 240;
    draw_sample_char(2, 9, 'E');
    string_end(test_run.output.output_state);
    EXPECT_EQ(out.text(), "100 200 a Fa(AB)r(C)p Fb(D)141 240 y(E)");
    // 141 plus E's advance of 9.
    EXPECT_EQ(test_run.output.positions.out_h, 150);
    EXPECT_EQ(test_run.output.positions.last_font, 2);
}

TEST_F(Primitives, RulesRepeatTheirSizeWithCapitalV)
{
    OutputCapture out;
    reset_positions(test_run.output.positions);
    test_run.output.positions.cur_h = 5;
    test_run.output.positions.cur_v = 6;
    // The first rule writes its absolute corner and its size with v, and the size is remembered.
    draw_rule(test_run.output.output_state, test_run.output.positions, 30, 2);
    test_run.output.positions.cur_h = 50;
    // The same 30 by 2 size is repeated with V and only the corner. The 30 by 3 rule that follows
    // has a new size, so it falls back to v.
    draw_rule(test_run.output.output_state, test_run.output.positions, 30, 2);
    draw_rule(test_run.output.output_state, test_run.output.positions, 30, 3);
    test_run.output.positions.cur_h = 60;
    string_char_out(test_run.output.output_state, 'z');   // a pending string is shown before the rule
    // 30 by 3 is now the remembered size, so after (z)p this rule uses V.
    draw_rule(test_run.output.output_state, test_run.output.positions, 30, 3);
    EXPECT_EQ(out.text(), "5 6 30 2 v 50 6 V 50 6 30 3 v(z)p 60 6 V");
    EXPECT_EQ(test_run.output.positions.out_h, unknown_position) << "rules do not move the current point";

    // The reset also forgets the rule size and the font, so the next rule cannot use V.
    reset_positions(test_run.output.positions);
    EXPECT_EQ(test_run.output.positions.last_rule_w, unknown_position);
    EXPECT_EQ(test_run.output.positions.last_font, -1);
}

// The Type 1 subsetter on fonts made by the test writer: which glyphs and
// subroutines a subset keeps (called directly, through other subroutines,
// through hint replacement, the pieces of seac), when it keeps every
// subroutine, and the fonts it refuses (sent whole by the run).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fonts/font_encoding.h"
#include "fonts/type1_cipher.h"
#include "fonts/type1_program.h"
#include "fonts/type1_subset.h"
#include "support/ghostscript.h"
#include "support/programs.h"
#include "support/type1_writer.h"

namespace {

struct Kept {
    std::set<std::string> glyphs;
    std::set<long> subrs;
    long declared_glyphs = -1;
};

// Reads a subset back: the glyphs and subroutines it holds.
Kept kept_in(const std::string& text)
{
    Kept k;
    Type1Program program;
    Type1Private info;
    std::string why;
    // EXPECT rather than ASSERT because gtest allows ASSERT only in functions returning void; a
    // failed read is recorded and the function goes on with whatever was filled in.
    EXPECT_TRUE(read_type1_program(text, program, why)) << why;
    EXPECT_TRUE(read_type1_private(program.eexec, info, why)) << why;
    for (const Type1Entry& g : info.charstrings)
        k.glyphs.emplace(g.key);
    for (const Type1Entry& s : info.subrs)
        k.subrs.insert(s.index);
    // The count written ahead of the CharStrings dictionary, cut from the decrypted eexec text
    // between the offsets read_type1_private reports; std::stol throws if that text is not a
    // number.
    k.declared_glyphs = std::stol(program.eexec.substr(info.charstrings_count_begin,
                                                       info.charstrings_count_end - info.charstrings_count_begin));
    return k;
}

} // namespace

TEST(Type1Cipher, RoundTripsAndAgreesWithTheWriters)
{
    const std::string plain = "dup /Private 9 dict dup begin\n\x00\xff";
    EXPECT_EQ(type1_decrypt(type1_encrypt(plain, eexec_key), eexec_key), plain);
    // The writer's ciphertext carries four bytes ahead of the text, so decrypting it and dropping
    // four bytes gives the plain text back.
    EXPECT_EQ(type1_decrypt(type1_encrypted(plain), eexec_key).substr(4), plain);
    // The same text under the charstring key must not match its eexec encryption.
    EXPECT_NE(type1_encrypt(plain, eexec_key), type1_encrypt(plain, charstring_key));
}

TEST(Type1Subset, KeepsWhatTheGlyphsReach)
{
    // One subset request: the names asked, the glyphs and subroutine numbers the subset must hold,
    // and whether it kept every subroutine.
    struct Case {
        std::set<std::string> asked;
        std::set<std::string> glyphs;
        std::set<long> subrs;
        bool all_subrs;
    };
    // Subroutines 0 to 3 are in every expected set, just as .notdef is in every expected glyph
    // set, even when no asked glyph exists.
    const std::set<long> standard = {0, 1, 2, 3};
    const Case cases[] = {
        {{"A"}, {".notdef", "A"}, {0, 1, 2, 3, 5}, false},
        {{"B"}, {".notdef", "B"}, {0, 1, 2, 3, 6, 7}, false},               // through another subroutine
        {{"C"}, {".notdef", "C"}, {0, 1, 2, 3, 4, 9}, false},               // hint replacement
        {{"eacute"}, {".notdef", "eacute", "e", "acute"}, standard, false},  // seac
        {{"A", "D"}, {".notdef", "A", "D"}, {0, 1, 2, 3, 5, 8}, false},
        {{"Q", "space"}, {".notdef"}, standard, false},                     // names the font lacks
        {{"X"}, {".notdef", "X"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true},    // a number PostScript computes
    };
    // Each case runs on six fonts: PFB and PFA, with lenIV 4, 0 and -1 (in Type 1, -1 leaves
    // charstrings unencrypted).
    for (const bool pfa : {false, true}) {
        for (const int len_iv : {4, 0, -1}) {
            Type1Recipe recipe = sample_type1_recipe();
            recipe.len_iv = len_iv;
            const Type1Parts parts = type1_parts(recipe);
            const std::string file = pfa ? pfa_file(parts) : pfb_file(parts);
            for (const Case& c : cases) {
                // The trace names the first asked glyph in set order, e.g. "A" for {"A", "D"} and
                // "Q" for {"Q", "space"}.
                SCOPED_TRACE((pfa ? "PFA lenIV " : "PFB lenIV ") + std::to_string(len_iv) + ", " + *c.asked.begin());
                Type1SubsetResult result;
                std::string why;
                ASSERT_TRUE(subset_type1(file, c.asked, result, why)) << why;
                const Kept k = kept_in(result.text);
                EXPECT_EQ(k.glyphs, c.glyphs);
                EXPECT_EQ(k.subrs, c.subrs);
                // The count the subset writes must match the glyphs it holds, e.g. 4 for eacute
                // (.notdef, eacute, e, acute).
                EXPECT_EQ(k.declared_glyphs, static_cast<long>(c.glyphs.size()));
                EXPECT_EQ(result.glyphs, c.glyphs.size());
                EXPECT_EQ(result.subrs, c.subrs.size());
                EXPECT_EQ(result.all_subrs, c.all_subrs);
                // The cleartext and the trailer stay as they are.
                EXPECT_EQ(result.text.substr(0, parts.clear.size()), parts.clear);
                EXPECT_EQ(result.text.substr(result.text.size() - parts.trailer.size()), parts.trailer);
            }
        }
    }
}

TEST(Type1Subset, RefusesFontsItCannotRead)
{
    const Type1Parts parts = type1_parts(sample_type1_recipe());
    const std::string pfb = pfb_file(parts);
    // Edits the plain eexec text of the sample by replacing the first occurrence of from, then
    // wraps it again as PFB.
    auto with_eexec = [&](const std::string& from, const std::string& to) {
        Type1Parts p = parts;
        p.eexec.replace(p.eexec.find(from), from.size(), to);
        return pfb_file(p);
    };
    // After callothersubr 0 with the one argument 5, pop pushes the base character's code, so seac
    // receives a computed value rather than a literal for it.
    Type1Recipe seac_of_unknown = sample_type1_recipe();
    seac_of_unknown.glyphs.push_back({"ecircumflex", cs_num(0) + cs_num(500) + cs_op(cs_hsbw) + cs_num(0) +
                                                         cs_num(0) + cs_num(0) + cs_num(5) + cs_num(1) +
                                                         cs_num(0) + cs_esc(cs_callothersubr) + cs_esc(cs_pop) +
                                                         cs_num(195) + cs_esc(cs_seac)});
    // Calls subroutine 40, a number past the sample font's subroutines 0 to 9.
    Type1Recipe missing_subr = sample_type1_recipe();
    missing_subr.glyphs.push_back({"ecircumflex", cs_num(0) + cs_num(500) + cs_op(cs_hsbw) + cs_num(40) +
                                                      cs_op(cs_callsubr) + cs_op(cs_endchar)});
    struct Case {
        const char* what;
        std::string file;
        std::string why;
    };
    const Case cases[] = {
        {"empty", "", "not a Type 1 font program"},
        {"text", "%!PS-Adobe-3.0\n/x 1 def\n", "not a Type 1 font program"},
        {"cut in the binary segment", pfb.substr(0, parts.clear.size() + 100), "segment longer than the file"},
        {"segment type 5", std::string(pfb).replace(parts.clear.size() + 7, 1, "\x05"), "malformed segment header"},
        {"no 128 after a segment", std::string(pfb).replace(parts.clear.size() + 6, 1, "X"),
         "malformed segment header"},
        {"PFA without eexec", "%!PS-AdobeFont-1.0: X\n/FontName /X def\n", "no eexec part"},
        {"PFA with other text", pfa_file(parts).replace(parts.clear.size() + 10, 1, "z"),
         "not hexadecimal in the eexec part"},
        {"random bytes longer than charstrings", with_eexec("/password", "/lenIV 40 def\n/password"),
         "glyph A: a charstring shorter than its random bytes"},
        {"no CharStrings", with_eexec("/CharStrings", "/CharStringz"), "no CharStrings"},
        {"a Subrs entry past the end", with_eexec("dup 5 ", "dup 5 99999 RD "), "unreadable Subrs entry"},
        {"an unreadable lenIV", with_eexec("/password", "/lenIV x def\n/password"), "unreadable lenIV"},
        {"seac of computed pieces", pfb_file(type1_parts(seac_of_unknown)),
         "glyph ecircumflex: an accented character whose pieces are not numbers"},
        {"a call of a missing subroutine", pfb_file(type1_parts(missing_subr)),
         "glyph ecircumflex: a call of a missing subroutine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Type1SubsetResult result;
        std::string why;
        // Both names are asked of every file, so the cases that fail on a glyph name A or
        // ecircumflex in their message.
        EXPECT_FALSE(subset_type1(c.file, {"A", "ecircumflex"}, result, why));
        EXPECT_EQ(why, c.why);
    }
}

// The standard encoding, which seac's codes and fonts without their own
// encoding go through, is Ghostscript's.
TEST(FontEncoding, StandardEncodingIsThePostScriptOne)
{
    TempDir dir;
    // Prints the 256 StandardEncoding names one per line; =only writes a name without its slash.
    dir.write("enc.ps", "0 1 255 { StandardEncoding exch get =only (\\n) print } for\n");
    ProgramResult gs = run_ghostscript({"-sDEVICE=nullpage", "enc.ps"}, dir.path);
    ASSERT_EQ(gs.exit_code, 0) << gs.err;
    std::string ours;
    for (const std::string& name : standard_encoding().glyphs)
        ours += name + "\n";
    // Our table must match Ghostscript's output byte for byte, newline after each of the 256
    // names.
    EXPECT_EQ(ours, gs.out);
}

TEST(FontEncoding, ReadsEncodingFilesAndBuiltInEncodings)
{
    FontEncoding e;
    // Comments are skipped, names fill slots from 0, and the slots after the list read .notdef.
    ASSERT_TRUE(read_encoding_file("% a comment\n/enctest[/grave\n/acute %c\n/.notdef /A] def\n", e));
    EXPECT_EQ(e.name, "enctest");
    EXPECT_EQ(e.glyphs[0], "grave");
    EXPECT_EQ(e.glyphs[1], "acute");
    EXPECT_EQ(e.glyphs[3], "A");
    EXPECT_EQ(e.glyphs[4], ".notdef");
    // Refused: empty text, an unclosed array, no name, a bare name in the array, and put in place
    // of def.
    for (const char* bad : {"", "/x [ /a", "[ /a ] def", "/x [ a ] def", "/x [ /a ] put"})
        EXPECT_FALSE(read_encoding_file(bad, e)) << bad;

    Type1Recipe recipe = sample_type1_recipe();
    // Only codes 65 and 233 are set; every other code reads .notdef.
    recipe.encoding = {{65, "C"}, {233, "eacute"}};
    ASSERT_TRUE(read_builtin_encoding(type1_parts(recipe).clear, e));
    EXPECT_EQ(e.glyphs[65], "C");
    EXPECT_EQ(e.glyphs[233], "eacute");
    EXPECT_EQ(e.glyphs[66], ".notdef");
    ASSERT_TRUE(read_builtin_encoding(type1_parts(sample_type1_recipe()).clear, e));
    EXPECT_EQ(e.glyphs[65], "A");
    // Refused: an encoding named rather than built as an array, a code past 255, and a font with
    // no Encoding.
    EXPECT_FALSE(read_builtin_encoding("/Encoding ISOLatin1Encoding def", e));
    EXPECT_FALSE(read_builtin_encoding("/Encoding 256 array dup 300 /A put readonly def", e));
    EXPECT_FALSE(read_builtin_encoding("/FontName /X def", e));
}

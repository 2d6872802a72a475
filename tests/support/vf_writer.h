// Writes VF files (virtual fonts) for tests: font definitions, character
// packets in the short or the long form, and every field open to malformed
// values. Packets are DVI commands, most easily made with the DVI writer;
// inside a packet movements and rule sizes are fix_words of the virtual
// font's size.
//
//   VfWriter vf;
//   vf.font_def({.number = 0, .name = "cmr10"})
//     .character({.code = 'a', .tfm_width = fix_word(0.5), .commands = DviWriter().set('A').bytes()})
//     .character({.code = 'L', .commands = std::string(300, '\x8a'), .form = VfForm::long_form});
//   dir.write("v.vf", vf.bytes());
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class VfForm { automatic, short_form, long_form };

struct VfFontDef {
    int32_t number = 0;
    std::string name;
    int32_t scaled_size = 1 << 20;    // fix_word, relative to the virtual font's size
    int32_t design_size = 10 << 20;   // fix_word, points
    uint32_t checksum = 0;
    std::string area;
    int bytes = 0;                    // of the number field (1 to 4); 0: the shortest
};

struct VfChar {
    int32_t code = 0;
    int32_t tfm_width = 0;            // fix_word, relative to the design size
    std::string commands;             // the packet
    // automatic: the short form when the length written, the code and the
    // width fit it (0..241, 0..255, 0..2^24 - 1), else the long one.
    VfForm form = VfForm::automatic;
    std::optional<int64_t> written_length;   // written instead of the packet's length
};

class VfWriter {
public:
    int pre = 247;
    int id = 202;
    std::string comment = "quill test";
    uint32_t checksum = 0;
    int32_t design_size = 10 << 20;   // fix_word, points
    bool post = true;                  // end with post (and its padding)
    size_t cut_at = std::string::npos; // the file ends here

    VfWriter& font_def(const VfFontDef& def);
    VfWriter& character(const VfChar& c);
    VfWriter& raw(const std::string& bytes);

    std::string bytes() const;
    // The form a character is written in.
    static VfForm form_of(const VfChar& c);

private:
    std::string body_;   // definitions and packets, in the order given
};

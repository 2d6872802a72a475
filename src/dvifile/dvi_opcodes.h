// The command bytes of the DVI format.
#pragma once

#include <array>

enum DviOpcode : int {
    op_set_char_0 = 0,      // 0..127 set that character
    op_set1 = 128,          // set2..set4 follow
    op_set_rule = 132,
    op_put1 = 133,          // put2..put4 follow
    op_put_rule = 137,
    op_nop = 138,
    op_bop = 139,
    op_eop = 140,
    op_push = 141,
    op_pop = 142,
    op_right1 = 143,
    op_w0 = 147,
    op_w1 = 148,
    op_x0 = 152,
    op_x1 = 153,
    op_down1 = 157,
    op_y0 = 161,
    op_y1 = 162,
    op_z0 = 166,
    op_z1 = 167,
    op_fnt_num_0 = 171,     // 171..234 select fonts 0..63
    op_fnt1 = 235,
    op_xxx1 = 239,
    op_fnt_def1 = 243,
    op_pre = 247,
    op_post = 248,
    op_post_post = 249,
};

constexpr int dvi_id_byte = 2;

// Bytes of a bop after its command byte: ten counts and the back pointer.
constexpr long bop_parameter_bytes = 44;
// The part of them after \count0.
constexpr long bop_rest_bytes = 40;

// How a scan that keeps no positions treats a command: its parameter bytes
// are dropped, or it needs attention of its own.
enum class ScanAction : unsigned char {
    skip,           // drop `bytes` parameter bytes (characters, rules, movements, fonts)
    special,        // xxx1..xxx4: a length of `bytes` bytes, then the text
    font_def,       // fnt_def1..fnt_def4: a number of `bytes` bytes, then the rest
    eop,
    unexpected,     // bop, pre, post, post_post, set2..4, put2..4, 250..255
};

struct ScanStep {
    ScanAction action;
    unsigned char bytes;
};

constexpr std::array<ScanStep, 256> build_scan_steps()
{
    std::array<ScanStep, 256> steps{};
    for (auto& step : steps)
        step = {ScanAction::unexpected, 0};
    for (int c = op_set_char_0; c < op_set1; ++c)
        steps[c] = {ScanAction::skip, 0};
    steps[op_set1] = {ScanAction::skip, 1};
    steps[op_put1] = {ScanAction::skip, 1};
    steps[op_set_rule] = {ScanAction::skip, 8};
    steps[op_put_rule] = {ScanAction::skip, 8};
    for (int c : {op_nop, op_push, op_pop, op_w0, op_x0, op_y0, op_z0})
        steps[c] = {ScanAction::skip, 0};
    steps[op_eop] = {ScanAction::eop, 0};
    // Movements and font selections with 1 to 4 parameter bytes.
    for (int first : {op_right1, op_w1, op_x1, op_down1, op_y1, op_z1, op_fnt1})
        for (int k = 0; k < 4; ++k)
            steps[first + k] = {ScanAction::skip, static_cast<unsigned char>(k + 1)};
    for (int c = op_fnt_num_0; c < op_fnt1; ++c)
        steps[c] = {ScanAction::skip, 0};
    for (int k = 0; k < 4; ++k) {
        steps[op_xxx1 + k] = {ScanAction::special, static_cast<unsigned char>(k + 1)};
        steps[op_fnt_def1 + k] = {ScanAction::font_def, static_cast<unsigned char>(k + 1)};
    }
    return steps;
}

// The step for every command byte, for scans that read past page contents.
inline constexpr std::array<ScanStep, 256> scan_steps = build_scan_steps();

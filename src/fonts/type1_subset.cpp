#include "fonts/type1_subset.h"

#include <map>
#include <vector>

#include "fonts/type1_cipher.h"
#include "fonts/type1_program.h"

namespace {

// Type 1 interpreters nest subroutine calls ten deep; a deeper chain is not
// followed and keeps every subroutine.
constexpr int max_call_depth = 10;
// Bytes of charstrings interpreted in all before the rest is taken on
// trust (every subroutine kept): a bound for crafted fonts whose
// subroutines call each other many times over.
constexpr long work_limit = 20'000'000;

// The charstring operators the walk looks at (one byte, or 12 and a byte).
enum : int {
    op_callsubr = 10,
    op_return = 11,
    op_escape = 12,
    op_endchar = 14,
    op_seac = 6,             // after 12
    op_div = 12,             // after 12
    op_callothersubr = 16,   // after 12
    op_pop = 17,             // after 12
};

// A number on the interpreter's stack: known when it comes from the
// charstrings themselves, unknown when it is computed by PostScript.
struct Value {
    bool known = false;
    long v = 0;
};

// Walks the charstrings of the glyphs to keep, as an interpreter would, for
// the subroutines they call and the glyphs seac names.
struct Reach {
    Reach(std::string_view text, const Type1Private& private_info) : eexec(text), info(private_info) {}

    std::string_view eexec;
    const Type1Private& info;
    std::map<std::string_view, size_t> glyph_index;   // name -> charstrings entry
    std::vector<const Type1Entry*> subr_by_index;
    std::vector<bool> keep_subr;
    std::vector<bool> keep_glyph;
    std::vector<size_t> to_walk;                      // glyphs kept but not walked yet
    bool all_subrs = false;
    long work = 0;
    std::string why;

    std::vector<Value> stack;
    std::vector<Value> ps_stack;   // what callothersubr handed to PostScript

    Value pop()
    {
        if (stack.empty())
            return {};
        Value v = stack.back();
        stack.pop_back();
        return v;
    }
    void push(Value v)
    {
        if (stack.size() < 256)
            stack.push_back(v);
    }

    void keep(std::string_view name)
    {
        auto found = glyph_index.find(name);
        if (found != glyph_index.end() && !keep_glyph[found->second]) {
            keep_glyph[found->second] = true;
            to_walk.push_back(found->second);
        }
    }

    bool decrypt(const Type1Entry& entry, std::string& plain)
    {
        std::string_view data = eexec.substr(entry.data, entry.length);
        if (info.len_iv < 0) {
            plain = std::string(data);
            return true;
        }
        if (data.size() < static_cast<size_t>(info.len_iv)) {
            why = "a charstring shorter than its random bytes";
            return false;
        }
        plain = type1_decrypt(data, charstring_key).substr(static_cast<size_t>(info.len_iv));
        return true;
    }

    // Runs one charstring; `ended` when it reached endchar or seac. False
    // when the font cannot be read.
    bool run(const Type1Entry& entry, int depth, bool& ended);
    bool call_subr(int depth, bool& ended);
    bool escape(int op, bool& ended);
};

bool Reach::call_subr(int depth, bool& ended)
{
    const Value index = pop();
    if (!index.known || depth >= max_call_depth || work > work_limit || all_subrs) {
        // The subroutine cannot be told or followed: every one is kept, and
        // what it leaves on the stack is unknown.
        all_subrs = true;
        stack.clear();
        return true;
    }
    if (index.v < 0 || static_cast<size_t>(index.v) >= subr_by_index.size() || !subr_by_index[index.v]) {
        why = "a call of a missing subroutine";
        return false;
    }
    keep_subr[index.v] = true;
    return run(*subr_by_index[index.v], depth + 1, ended);
}

bool Reach::escape(int op, bool& ended)
{
    switch (op) {
    case op_seac: {
        const Value accent = pop();
        const Value base = pop();
        if (!base.known || !accent.known || base.v < 0 || base.v > 255 || accent.v < 0 || accent.v > 255) {
            why = "an accented character whose pieces are not numbers";
            return false;
        }
        keep(standard_encoding().glyphs[base.v]);
        keep(standard_encoding().glyphs[accent.v]);
        ended = true;
        return true;
    }
    case op_div: {
        const Value b = pop();
        const Value a = pop();
        push(a.known && b.known && b.v != 0 ? Value{true, a.v / b.v} : Value{});
        return true;
    }
    case op_callothersubr: {
        const Value number = pop();
        const Value count = pop();
        if (!count.known || count.v < 0 || count.v > 64) {
            why = "a call of PostScript with no argument count";
            return false;
        }
        std::vector<Value> args;
        for (long i = 0; i < count.v; ++i)
            args.push_back(pop());
        // Hint replacement (3) hands its argument, a subroutine number,
        // back; what the others return is not known here.
        const bool hint_replacement = number.known && number.v == 3 && count.v == 1;
        for (const Value& arg : args)
            if (ps_stack.size() < 256)
                ps_stack.push_back(hint_replacement ? arg : Value{});
        return true;
    }
    case op_pop:
        if (ps_stack.empty()) {
            push(Value{});
        } else {
            push(ps_stack.back());
            ps_stack.pop_back();
        }
        return true;
    default:
        stack.clear();
        return true;
    }
}

bool Reach::run(const Type1Entry& entry, int depth, bool& ended)
{
    std::string code;
    if (!decrypt(entry, code))
        return false;
    work += static_cast<long>(code.size()) + 1;
    const auto* p = reinterpret_cast<const unsigned char*>(code.data());
    const auto* end = p + code.size();
    while (p < end && !ended) {
        const int b = *p++;
        if (b >= 32) {
            long v;
            if (b <= 246) {
                v = b - 139;
            } else if (b <= 254) {
                if (p >= end)
                    break;
                v = b <= 250 ? (b - 247) * 256 + *p + 108 : -(b - 251) * 256 - *p - 108;
                ++p;
            } else {
                if (end - p < 4)
                    break;
                v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
                p += 4;
            }
            push(Value{true, v});
            continue;
        }
        switch (b) {
        case op_callsubr:
            if (!call_subr(depth, ended))
                return false;
            break;
        case op_return:
            return true;
        case op_endchar:
            ended = true;
            return true;
        case op_escape:
            if (p >= end)
                return true;
            if (!escape(*p++, ended))
                return false;
            break;
        default:
            stack.clear();
        }
    }
    return true;
}

} // namespace

bool subset_type1(std::string_view file, const std::set<std::string>& glyphs, Type1SubsetResult& result,
                  std::string& why)
{
    Type1Program program;
    Type1Private info;
    if (!read_type1_program(file, program, why) || !read_type1_private(program.eexec, info, why))
        return false;
    const std::string& eexec = program.eexec;

    Reach reach(eexec, info);
    reach.keep_glyph.assign(info.charstrings.size(), false);
    for (size_t i = 0; i < info.charstrings.size(); ++i)
        reach.glyph_index[info.charstrings[i].key] = i;   // a later definition wins
    reach.subr_by_index.assign(static_cast<size_t>(info.subrs_count), nullptr);
    reach.keep_subr.assign(static_cast<size_t>(info.subrs_count), false);
    for (const Type1Entry& s : info.subrs)
        reach.subr_by_index[s.index] = &s;
    // Flex and hint replacement call the first four through PostScript.
    for (long i = 0; i < 4 && i < info.subrs_count; ++i)
        reach.keep_subr[i] = true;

    reach.keep(".notdef");
    for (const std::string& name : glyphs)
        reach.keep(name);
    while (!reach.to_walk.empty()) {
        const size_t i = reach.to_walk.back();
        reach.to_walk.pop_back();
        reach.stack.clear();
        reach.ps_stack.clear();
        bool ended = false;
        if (!reach.run(info.charstrings[i], 0, ended)) {
            why = "glyph " + std::string(info.charstrings[i].key) + ": " + reach.why;
            return false;
        }
    }

    // The eexec text again, with the entries left out.
    std::string text;
    size_t copied = 0;
    auto copy_to = [&](size_t to) {
        text.append(eexec, copied, to - copied);
        copied = to;
    };
    result = Type1SubsetResult{};
    result.all_subrs = reach.all_subrs;
    if (!info.subrs.empty()) {
        copy_to(info.subrs.front().begin);
        for (const Type1Entry& s : info.subrs) {
            if (reach.all_subrs || reach.keep_subr[s.index]) {
                text.append(eexec, s.begin, s.end - s.begin);
                ++result.subrs;
            }
        }
        copied = info.subrs.back().end;
    }
    copy_to(info.charstrings_count_begin);
    size_t kept = 0;
    for (bool k : reach.keep_glyph)
        kept += k;
    text += std::to_string(kept);
    copied = info.charstrings_count_end;
    copy_to(info.charstrings.front().begin);
    for (size_t i = 0; i < info.charstrings.size(); ++i) {
        const Type1Entry& g = info.charstrings[i];
        if (reach.keep_glyph[i])
            text.append(eexec, g.begin, g.end - g.begin);
    }
    copied = info.charstrings.back().end;
    copy_to(eexec.size());
    result.glyphs = kept;

    program.eexec = std::move(text);
    result.text = type1_output_text(program);
    return true;
}

#include "config/environment.h"

#include <string>
#include <string_view>

#include "base/settings.h"
#include "base/string_pool.h"
#include "platform/system.h"

namespace {

// The path each variable of the second pass extends, in reading order.
struct PathVariable {
    const char* variable;
    const char* Settings::*path;
};

constexpr PathVariable second_pass[] = {
    {"TEXFONTS", &Settings::tfm_path},       {"VFFONTS", &Settings::vf_path},
    {"TEXPICTS", &Settings::pict_path},      {"TEXINPUTS", &Settings::figure_path},
    {"QUILLHEADERS", &Settings::header_path},
};

// Only the first of these that is set counts.
constexpr const char* pk_variables[] = {"TEXPKS", "TEXPACKED", "PKFONTS"};

void extend_from(const char* variable, const char* Settings::*path)
{
    settings.*path = expand_path_list(env_value(variable), settings.*path);
}

} // namespace

const char* expand_path_list(const char* new_text, const char* old_path)
{
    if (!new_text)
        return old_path;
    std::string result;
    bool element_start = true;   // nothing of the current element copied yet
    for (const char* p = new_text; *p;) {
        if (p[0] == '$' && p[1] == '(') {
            const char* close = p + 2;
            while (*close && *close != ')')
                ++close;
            // An unclosed "$(" is no reference: its characters are copied.
            if (*close == ')') {
                const char* value = env_value(std::string(p + 2, close).c_str());
                // A value makes the element non-empty; an unset or empty
                // variable leaves it as it was.
                if (value && *value) {
                    result += value;
                    element_start = false;
                }
                p = close + 1;
                continue;
            }
        }
        if (*p == ';') {
            if (element_start)
                result += old_path;
            element_start = true;
        } else {
            element_start = false;
        }
        result += *p++;
    }
    if (element_start)
        result += old_path;
    return pool_write(result);
}

void read_environment(bool first_pass)
{
    if (first_pass) {
        extend_from("TEXCONFIG", &Settings::config_path);
        return;
    }
    for (const PathVariable& v : second_pass)
        extend_from(v.variable, v.path);
    for (const char* variable : pk_variables) {
        if (env_value(variable)) {
            extend_from(variable, &Settings::pk_path);
            break;
        }
    }
}

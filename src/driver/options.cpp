/*
 * Turns command-line words into settings: a leading -d is read ahead of everything else, then each
 * word starting with '-' is looked up in the option table and its row acts on it, while any other
 * word names the input file. The terminal prompt splits one answer line into words behind the
 * invocation name, which then go through the same pass.
 */
#include "driver/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/diagnostics.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "base/text_reading.h"

namespace {

// A second non-option word is fatal; the stored name always gets ".dvi" appended, so "paper"
// becomes "paper.dvi".
void set_input_name(const std::string& word)
{
    if (*settings.input_name)
        fatal_error("! Two input file names specified.");
    settings.input_name = pool_write(word + ".dvi");
}

} // namespace

void read_early_debug(const Words& words)
{
    // Only the first argument counts, as "-d5" or as "-d" followed by "5" in the next word.
    if (words.size() < 2 || words[1].compare(0, 2, "-d") != 0)
        return;
    const char* text = words[1].c_str() + 2;
    if (!*text && words.size() > 2)
        text = words[2].c_str();
    long n = 0;
    // An unreadable number clears every debug flag rather than keeping an earlier value.
    settings.debug_flags = read_decimal(text, &n) ? static_cast<unsigned>(n) : 0;
}

void process_option_words(Run& run, const Words& words)
{
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.empty() || word[0] != '-') {
            set_input_name(word);
            continue;
        }
        // The own text skips the dash and the letter; a lone "-" gives letter '\0' and empty own
        // text, and find_option decides on that letter.
        OptionPass pass{run, words, i, word.c_str() + (word.size() > 1 ? 2 : 1)};
        const char letter = word.size() > 1 ? word[1] : '\0';
        const OptionRow* row = find_option(letter);
        if (!row)
            fatal_error(bad_option_message());
        row->act(pass, letter);
        // An act that consumes the next word as its value advances pass.index, so the loop skips
        // that word.
        i = pass.index;
    }
}

Words read_options_from_terminal(const std::string& invocation_name)
{
    write_note("Options: ");
    char line[256];
    Words words{invocation_name};
    if (!std::fgets(line, sizeof line, stdin))
        return words;
    // The answer holds at most 255 characters; the rest of a longer line goes.
    if (!std::strchr(line, '\n'))
        for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        }
    std::string_view rest(line);
    // Stops once 31 words, the invocation name included, are held; any further words are dropped.
    while (words.size() <= 30) {
        size_t start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos)
            break;
        size_t end = rest.find_first_of(" \n", start);
        words.emplace_back(rest.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        // The separator stays at the front of rest, and the next find_first_not_of skips it.
        rest.remove_prefix(end);
    }
    return words;
}

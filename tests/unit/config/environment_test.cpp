// Search paths combined with new text and with environment variables.
#include <memory>

#include "base/settings.h"
#include "config/environment.h"
#include "support/in_process.h"
#include "support/scoped.h"
#include "support/test_run.h"

using Environment = QuillTest;

// Each empty element of the new text, including an empty text as a whole, is replaced by the old
// path. $(NAME) is replaced by the variable's value.
TEST_F(Environment, ExpandPathList)
{
    ScopedEnv home("HOME", "c:\\u");
    ScopedEnv unset("QUILL_TEST_UNSET", nullptr);
    ScopedEnv empty("QUILL_TEST_EMPTY", "");
    const std::string long_name(100, 'V');
    // A 100-character variable name is still read whole, giving "long".
    ScopedEnv long_variable(long_name.c_str(), "long");
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {";x", "old;x"},
        {"x;", "x;old"},
        {"x;;y", "x;old;y"},
        {"x", "x"},
        {"", "old"},
        {";", "old;old"},
        {"$(HOME)\\pics;", "c:\\u\\pics;old"},
        {"a;$(HOME)", "a;c:\\u"},
        {"$(HOME)", "c:\\u"},
        // A variable that is unset or empty leaves its element empty.
        {"$(QUILL_TEST_UNSET);x", "old;x"},
        {"x;$(QUILL_TEST_EMPTY)", "x;old"},
        {"$(QUILL_TEST_UNSET)", "old"},
        // "$" without "(" is an ordinary character; "$(" without ")" too.
        {"a$b;", "a$b;old"},
        {"$(HOME", "$(HOME"},
        {";x$(", "old;x$("},
        {"$()x", "x"},
        {"$(" + long_name + ")", "long"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(expand_path_list(c.text.c_str(), "old"), c.expected) << c.text;
    }
    // A nullptr text returns the very pointer passed as the old path, not a copy.
    const char* old = "old";
    EXPECT_EQ(expand_path_list(nullptr, old), old);
}

// With true, only TEXCONFIG is applied, and its trailing ; appends the default configuration path.
// TEXFONTS leaves the default TFM path untouched.
TEST_F(Environment, FirstPassTakesOnlyTheConfigurationPath)
{
    ScopedEnv texconfig("TEXCONFIG", "c:\\conf;");
    ScopedEnv fonts("TEXFONTS", "c:\\tfm");
    read_environment(true);
    EXPECT_STREQ(settings.config_path, "c:\\conf;.;c:\\tarvo\\data\\quill");
    EXPECT_STREQ(settings.tfm_path, "c:\\tarvo\\tfm!");
}

// With false, every other variable is applied and TEXCONFIG is not. An element left empty by ;
// takes that path's default, such as "." for TEXPICTS.
TEST_F(Environment, SecondPassTakesEveryOtherPath)
{
    ScopedEnv texconfig("TEXCONFIG", "c:\\conf");
    ScopedEnv fonts("TEXFONTS", "c:\\tfm;");
    ScopedEnv vf("VFFONTS", "c:\\vf");
    ScopedEnv picts("TEXPICTS", ";c:\\picts");
    ScopedEnv inputs("TEXINPUTS", "c:\\in");
    ScopedEnv headers("QUILLHEADERS", "c:\\hdr");
    ScopedEnv pks("TEXPKS", "c:\\pk");
    read_environment(false);
    EXPECT_STREQ(settings.config_path, ".;c:\\tarvo\\data\\quill");
    EXPECT_STREQ(settings.tfm_path, "c:\\tfm;c:\\tarvo\\tfm!");
    EXPECT_STREQ(settings.vf_path, "c:\\vf");
    EXPECT_STREQ(settings.pict_path, ".;c:\\picts");
    EXPECT_STREQ(settings.figure_path, "c:\\in");
    EXPECT_STREQ(settings.header_path, "c:\\hdr");
    EXPECT_STREQ(settings.pk_path, "c:\\pk");
    // No variable set here touches the font library path, so it keeps its default.
    EXPECT_STREQ(settings.font_library_path, "c:\\texfonts");
}

// TEXPKS, TEXPACKED and PKFONTS are tried in that order, and the first one set is used even when
// empty. An empty value then gives the default, and "a;" appends the default.
TEST_F(Environment, OnlyTheFirstPkVariableThatIsSetCounts)
{
    const struct {
        const char* texpks;
        const char* texpacked;
        const char* pkfonts;
        const char* expected;
    } cases[] = {
        {"a", "b", "c", "a"},
        {nullptr, "b", "c", "b"},
        {nullptr, nullptr, "c", "c"},
        {nullptr, nullptr, nullptr, "c:\\texfonts\\pixel.lj\\\\.;/cache/quill/pk"},
        {"", "b", "c", "c:\\texfonts\\pixel.lj\\\\.;/cache/quill/pk"},
        {"a;", "b", "c", "a;c:\\texfonts\\pixel.lj\\\\.;/cache/quill/pk"},
    };
    // XDG_CACHE_HOME is fixed so that the default ends with /cache/quill/pk in every row.
    ScopedEnv cache("XDG_CACHE_HOME", "/cache");
    for (const auto& c : cases) {
        fresh_test_run("quill");
        ScopedEnv texpks("TEXPKS", c.texpks);
        ScopedEnv texpacked("TEXPACKED", c.texpacked);
        ScopedEnv pkfonts("PKFONTS", c.pkfonts);
        read_environment(false);
        EXPECT_STREQ(settings.pk_path, c.expected);
    }
}

// The default PK path ends with the cache that the font maker writes into.
TEST_F(Environment, TheDefaultPkPathEndsWithTheFontCache)
{
    const struct {
        const char* xdg_cache_home;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/var/cache/u", "/home/u", "c:\\texfonts\\pixel.lj\\\\.;/var/cache/u/quill/pk"},
        {nullptr, "/home/u", "c:\\texfonts\\pixel.lj\\\\.;/home/u/.cache/quill/pk"},
        // Only an absolute name counts; an empty one is no name.
        {"cache", "/home/u", "c:\\texfonts\\pixel.lj\\\\.;/home/u/.cache/quill/pk"},
        {"", "/home/u", "c:\\texfonts\\pixel.lj\\\\.;/home/u/.cache/quill/pk"},
        {nullptr, nullptr, "c:\\texfonts\\pixel.lj\\\\."},
        {nullptr, "home", "c:\\texfonts\\pixel.lj\\\\."},
        // A name with the PK path's format character or the separator of
        // path elements is given by the platform's name for the cache.
        {"/c%d", nullptr, "c:\\texfonts\\pixel.lj\\\\.;c:\\quill\\pkcache"},
        {"/a;b", "/home/u", "c:\\texfonts\\pixel.lj\\\\.;c:\\quill\\pkcache"},
    };
    // XDG_CACHE_HOME, if absolute, gives the cache. Otherwise an absolute HOME gives HOME/.cache,
    // and with neither the default has no cache element.
    for (const auto& c : cases) {
        ScopedEnv cache("XDG_CACHE_HOME", c.xdg_cache_home);
        ScopedEnv home("HOME", c.home);
        // The environment is set before fresh_test_run, because the default PK path is read back
        // straight after the run is set up, with no read_environment call.
        fresh_test_run("quill");
        EXPECT_STREQ(settings.pk_path, c.expected) << (c.xdg_cache_home ? c.xdg_cache_home : "(unset)");
    }
}

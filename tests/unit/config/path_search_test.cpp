#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "base/settings.h"
#include "config/path_search.h"
#include "support/in_process.h"
#include "support/programs.h"
#include "support/scoped.h"
#include "config/config_part.h"
#include "support/test_run.h"

namespace fs = std::filesystem;

namespace {



class PathSearchTest : public QuillTest {
protected:
    TempDir tree;
    std::string root;
    void SetUp() override
    {
        QuillTest::SetUp();
        root = tree.path.string();
        // fonts holds files zero, one and two levels down, so a one-level search can be told apart
        // from a deeper one. pk/300 is a plain file named like a directory element.
        tree.write("fonts/a.tfm", "a");
        tree.write("fonts/sub1/b.tfm", "b");
        tree.write("fonts/sub1/deep/c.tfm", "c");
        tree.write("other/d.tfm", "d");
        tree.write("pk/300dpi/cmr10.300pk", "pk");
        tree.write("pk/ljfour/cmr10.600pk", "pk6");
        tree.write("pk/300", "bare");
    }
    // Reads the opened file to its end, so a test can tell which file was opened by its contents.
    std::string contents(FileHandle& f)
    {
        std::string text;
        for (int c; (c = file_getc(*f)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }
};

} // namespace

// Elements are tried from left to right, and found_name joins the element and the file name with a
// backslash.
TEST_F(PathSearchTest, ElementsFromLeftToRight)
{
    std::string path = root + "\\other;" + root + "\\fonts";
    FileHandle f = search_open(test_run.config.path_search, path.c_str(), "a.tfm", "r");
    ASSERT_TRUE(f);
    EXPECT_EQ(contents(f), "a");
    EXPECT_EQ(test_run.config.path_search.found_name, root + "\\fonts\\a.tfm");
    // b.tfm lies in a subdirectory of fonts, and no element asks for subdirectories.
    EXPECT_FALSE(search_open(test_run.config.path_search, path.c_str(), "b.tfm", "r"));
}

TEST_F(PathSearchTest, SubdirectoriesOneLevelDeep)
{
    for (const char* marks : {"!", "!!"}) {
        std::string path = root + "/other;" + root + "/fonts" + marks;
        FileHandle f = search_open(test_run.config.path_search, path.c_str(), "b.tfm", "r");
        ASSERT_TRUE(f) << marks;
        EXPECT_EQ(contents(f), "b");
        // The name found is the file's real name, by which it opens again.
        EXPECT_EQ(test_run.config.path_search.found_name, root + "/fonts\\sub1\\b.tfm") << marks;
        EXPECT_TRUE(open_file(test_run.config.path_search.found_name, "r")) << marks;
        EXPECT_FALSE(search_open(test_run.config.path_search, path.c_str(), "c.tfm", "r")) << "two levels down: " << marks;
        // A file directly in the element is still found, and ahead of any subdirectory.
        EXPECT_TRUE(search_open(test_run.config.path_search, path.c_str(), "a.tfm", "r")) << marks;
        EXPECT_EQ(test_run.config.path_search.found_name, root + "/fonts\\a.tfm") << marks;
    }
}

// A name that is already absolute ignores the path, but a ! inside it still searches
// subdirectories.
TEST_F(PathSearchTest, AbsoluteNamesIgnoreThePath)
{
    std::string name = root + "/fonts!/b.tfm";
    FileHandle f = search_open(test_run.config.path_search, "nowhere", name.c_str(), "r");
    ASSERT_TRUE(f);
    EXPECT_EQ(test_run.config.path_search.found_name, root + "/fonts\\sub1\\b.tfm");
    name = root + "/fonts/a.tfm";
    ASSERT_TRUE(search_open(test_run.config.path_search, "nowhere", name.c_str(), "r"));
    EXPECT_EQ(test_run.config.path_search.found_name, name);
    // root/a.tfm does not exist, and the path root is not searched for an absolute name.
    EXPECT_FALSE(search_open(test_run.config.path_search, root.c_str(), (root + "/a.tfm").c_str(), "r"));
}

// The working directory is other here. "nosuch;" fails on nosuch, then its empty element finds
// d.tfm.
TEST_F(PathSearchTest, EmptyPathAndEmptyElementsMeanCurrentDirectory)
{
    ScopedDirectory here(tree.path / "other");
    for (const char* path : {"", ";", "nosuch;", "."}) {
        FileHandle f = search_open(test_run.config.path_search, path, "d.tfm", "r");
        ASSERT_TRUE(f) << '"' << path << '"';
        EXPECT_EQ(contents(f), "d");
    }
}

// ~ becomes HOME. With HOME unset it becomes ".", and ~ followed by a name is fatal.
TEST_F(PathSearchTest, HomeDirectory)
{
    {
        ScopedEnv home("HOME", root.c_str());
        FileHandle f = search_open(test_run.config.path_search, "~\\fonts", "a.tfm", "r");
        ASSERT_TRUE(f);
        EXPECT_EQ(test_run.config.path_search.found_name, root + "\\fonts\\a.tfm");
    }
    // path_search is reset so the second search starts with no state from the first.
    test_run.config.path_search = PathSearch{};
    ScopedEnv home("HOME", nullptr);
    ScopedDirectory here(tree.path);
    FileHandle f = search_open(test_run.config.path_search, "~\\fonts", "a.tfm", "r");
    ASSERT_TRUE(f);
    EXPECT_EQ(test_run.config.path_search.found_name, ".\\fonts\\a.tfm");

    Outcome o = capture([] { search_open(test_run.config.path_search, "~tarvo\\fonts", "a.tfm", "r"); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! ~username in path???\n");
}

// The built name is the element, a separator and the file name, so 250 + 1 + 8 = 259 characters
// overrun the storage.
TEST_F(PathSearchTest, OverlongNamesAreFatal)
{
    std::string element(250, 'x');
    Outcome o = capture([&] { search_open(test_run.config.path_search, element.c_str(), "abcd.tfm", "r"); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! overran allocated storage in search()\n");

    // 246 + 1 + 8 = 255 characters still fit.
    fresh_test_run("quill");
    o = capture([&] { search_open(test_run.config.path_search, std::string(246, 'x').c_str(), "abcd.tfm", "r"); });
    EXPECT_EQ(o.exit_code, 0);
}

TEST_F(PathSearchTest, DriveLetterDefaultPath)
{
    tree.write("drivec/tarvo/tfm/public/cmr10.tfm", "cm");
    ScopedEnv drive("QUILL_DRIVE_C", (root + "/drivec").c_str());
    FileHandle f = search_open(test_run.config.path_search, settings.tfm_path, "cmr10.tfm", "rb");
    ASSERT_TRUE(f);
    EXPECT_EQ(contents(f), "cm");
    EXPECT_EQ(test_run.config.path_search.found_name, "c:\\tarvo\\tfm\\public\\cmr10.tfm");
}

TEST_F(PathSearchTest, Traces)
{
    // Flag 2 traces each name tried, and flag 64 reports each open with its mode and result.
    settings.debug_flags = 64 | 2;
    std::string path = root + "\\nosuch;" + root + "\\other";
    Outcome o = capture([&] { search_open(test_run.config.path_search, path.c_str(), "d.tfm", "r"); });
    std::string first = root + "\\nosuch\\d.tfm";
    std::string second = root + "\\other\\d.tfm";
    EXPECT_EQ(o.err, "search: Trying to open " + first + "\n<" + first + "(r)> failed\n" +
                         "search: Trying to open " + second + "\n<" + second + "(r)> succeeded\n");

    // With flag 64 alone, a ! element shows the built name and then the name found one level down.
    settings.debug_flags = 64;
    path = root + "\\fonts!";
    o = capture([&] { search_open(test_run.config.path_search, path.c_str(), "b.tfm", "r"); });
    std::string built = root + "\\fonts!\\b.tfm";
    std::string deeper = root + "\\fonts\\sub1\\b.tfm";
    EXPECT_EQ(o.err, "<" + built + "(r)> \n   ... <" + deeper + "(r)> succeeded\n");
}

// x.tfm need not exist, because the search only warns and goes on, with exit code 0.
TEST_F(PathSearchTest, SubdirectoryPathLengthWarning)
{
    // A directory whose subdirectory names would make the built name too long.
    std::string longdir = root + "/" + std::string(200, 'd');
    fs::create_directories(longdir + "/" + std::string(60, 's'));
    std::string name = longdir + "!/x.tfm";
    Outcome o = capture([&] { subdir_open(test_run.config.path_search, name.c_str(), "r"); });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "search: (x_fopen warns: subdir pathlen exceeded.)\n");
}

TEST_F(PathSearchTest, PkFormatLetters)
{
    // %f.%d%p with font cmr10 and dpi 300 builds cmr10.300pk in the 300dpi directory.
    std::string path = root + "\\pk\\%ddpi\\%f.%d%p";
    FileHandle f = pk_search_open(test_run.config.path_search, path.c_str(), "ignored", "rb", "cmr10", 300);
    ASSERT_TRUE(f);
    EXPECT_EQ(contents(f), "pk");

    // %m takes mf_mode, here ljfour, and %b takes h_dpi, 600. The name is therefore cmr10.600pk
    // although the dpi argument is 1, and the nosuch element is passed over.
    settings.h_dpi = 600;
    settings.mf_mode = "ljfour";
    path = "nosuch;" + root + "\\pk\\%m\\%f.%b%p";
    f = pk_search_open(test_run.config.path_search, path.c_str(), "x", "rb", "cmr10", 1);
    ASSERT_TRUE(f);
    EXPECT_EQ(contents(f), "pk6");

    // An element with a format letter is the whole name.
    path = root + "\\pk\\%d";
    f = pk_search_open(test_run.config.path_search, path.c_str(), "cmr10.300pk", "rb", "cmr10", 300);
    ASSERT_TRUE(f);
    EXPECT_EQ(contents(f), "bare");

    // Without format letters the file name is appended.
    path = root + "\\pk\\300dpi";
    EXPECT_TRUE(pk_search_open(test_run.config.path_search, path.c_str(), "cmr10.300pk", "rb", "cmr10", 300));
    // "%%" is a percent sign.
    tree.write("pk/100%/f.pk", "pct");
    path = root + "\\pk\\100%%\\%f.pk";
    EXPECT_TRUE(pk_search_open(test_run.config.path_search, path.c_str(), "", "rb", "f", 0));
}

// With no mode set, %m is chosen from h_dpi by this table. Flag 2 traces the name tried, which is
// the mode alone.
TEST_F(PathSearchTest, PkModeDerivedFromResolution)
{
    const struct {
        int dpi;
        const char* mode;
    } cases[] = {{300, "imagen"}, {400, "nexthi"}, {635, "linolo"}, {1270, "linohi"}, {2540, "linosuper"}};
    for (const auto& c : cases) {
        fresh_test_run("quill");
        settings.h_dpi = c.dpi;
        settings.debug_flags = 2;
        Outcome o = capture([] { pk_search_open(test_run.config.path_search, "%m", "", "rb", "f", 1); });
        EXPECT_EQ(o.err, std::string("pksearch: Trying to open ") + c.mode + "\n");
    }
}

// %m with h_dpi 600 and no mf_mode is fatal. So are an unknown letter, a % at the end, and a %
// just before ;.
TEST_F(PathSearchTest, PkPathErrors)
{
    const struct {
        const char* path;
        int dpi;
        const char* message;
    } cases[] = {
        {"x\\%m", 600, "quill: ! MF mode not set, but used in pk path\n"},
        {"x\\%q", 300, "quill: ! bad format character in pk path\n"},
        {"x\\%", 300, "quill: ! bad format character in pk path\n"},
        {"x\\%;y", 300, "quill: ! bad format character in pk path\n"},
    };
    for (const auto& c : cases) {
        fresh_test_run("quill");
        settings.h_dpi = c.dpi;
        Outcome o = capture([&] { pk_search_open(test_run.config.path_search, c.path, "f.pk", "rb", "f", 300); });
        EXPECT_EQ(o.exit_code, 1) << c.path;
        EXPECT_EQ(o.err, c.message) << c.path;
    }
}

/*
 * Tests for the platform layer: turning DOS drive names into native paths, reading files in text
 * mode as MS-DOS did, running shell commands with quoted words and per-command environment
 * changes, writing files atomically, and listing directories. Each test builds its own scratch
 * files with TempDir and sets environment variables through ScopedEnv, including unsetting them
 * with nullptr. The file search test runs through the path search held in test_run.config.
 */
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "config/path_search.h"
#include "platform/atomic_file.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "support/programs.h"
#include "support/scoped.h"
#include "support/test_run.h"


TEST(FileNames, NativeNames)
{
    // The cases show the rules: backslashes become slashes, and a letter and colon give way to
    // that drive's directory whether or not a separator follows, as "c:x" gives "/drives/cee/x".
    // Upper and lower case letters name the same drive, and a digit before the colon, as in "1:x",
    // is left alone.
    ScopedEnv c("QUILL_DRIVE_C", "/drives/cee");
    ScopedEnv d("QUILL_DRIVE_D", "/drives/dee");
    const struct {
        const char* name;
        const char* native;
    } cases[] = {
        {"c:\\tarvo\\tfm\\cmr10.tfm", "/drives/cee/tarvo/tfm/cmr10.tfm"},
        {"C:\\x", "/drives/cee/x"},
        {"c:/x/y", "/drives/cee/x/y"},
        {"c:x", "/drives/cee/x"},
        {"d:\\", "/drives/dee/"},
        {"dir\\file.pk", "dir/file.pk"},
        {".\\a/b\\c", "./a/b/c"},
        {"/abs/name", "/abs/name"},
        {"plain", "plain"},
        {"1:x", "1:x"},
    };
    for (const auto& t : cases)
        EXPECT_EQ(native_name(t.name), t.native) << t.name;
}

// The data directory that the default paths name, and the name of a font
// cache that a path cannot carry, are directories of their own whatever
// the drive stands for; names beside them stay on the drive.
TEST(FileNames, BuiltInDirectories)
{
    const std::string data = std::string(QUILL_BINARY_DIR) + "/share/quill";
    // The cache home holds '%' and ';' so that the expected pk path shows the value is used as it
    // stands.
    ScopedEnv cache("XDG_CACHE_HOME", "/tmp/pct%cache;x");
    // Runs once with drive C set and once with it unset, where it falls back to the data
    // directory's "drive/c".
    for (const char* drive : {"/drives/cee", static_cast<const char*>(nullptr)}) {
        ScopedEnv c("QUILL_DRIVE_C", drive);
        const std::string cee = drive ? drive : data + "/drive/c";
        // Only the whole component "quill" under drive C's tarvo\data matches, in any case.
        // "quill2", a bare "data" and the same path on drive D stay on their drives. The pkcache
        // name goes under XDG_CACHE_HOME's quill/pk.
        const struct {
            const char* name;
            std::string native;
        } cases[] = {
            {"c:\\tarvo\\data\\quill", data},
            {"c:\\tarvo\\data\\quill\\tex.pro", data + "/tex.pro"},
            {"C:/Tarvo/Data/Quill/config.ps", data + "/config.ps"},
            {"c:\\tarvo\\data\\quill2\\x", cee + "/tarvo/data/quill2/x"},
            {"c:\\tarvo\\data\\x", cee + "/tarvo/data/x"},
            {"c:\\tarvo\\tfm\\cmr10.tfm", cee + "/tarvo/tfm/cmr10.tfm"},
            {"d:\\tarvo\\data\\quill\\tex.pro", (drive ? "/drives/dee" : data + "/drive/d") +
                                                     std::string("/tarvo/data/quill/tex.pro")},
            {"c:\\quill\\pkcache\\cmr10.300pk", "/tmp/pct%cache;x/quill/pk/cmr10.300pk"},
        };
        // Drive D is set or unset together with drive C, so the D case matches its expected value
        // in both runs.
        ScopedEnv d("QUILL_DRIVE_D", drive ? "/drives/dee" : nullptr);
        for (const auto& t : cases)
            EXPECT_EQ(native_name(t.name), t.native) << t.name << " with QUILL_DRIVE_C " << (drive ? drive : "unset");
    }
    // The data directory does not depend on either drive variable.
    EXPECT_EQ(data_directory(), data);
}

TEST(FileNames, DriveDefaultsToTheDataDirectory)
{
    ScopedEnv e("QUILL_DRIVE_E", nullptr);
    // The letter is lowered, so 'E' and 'e' both give ".../drive/e".
    EXPECT_EQ(drive_directory('e'), data_directory() + "/drive/e");
    EXPECT_EQ(drive_directory('E'), data_directory() + "/drive/e");
}

TEST(FileIo, TextModeReadsLikeMsDos)
{
    TempDir dir;
    // CR LF reads as one LF, a lone CR stays, and control-Z (0x1a) ends the file, so 'g' is never
    // read.
    dir.write("t.txt", "ab\r\ncd\re\n\r\nf\x1ag");
    FileHandle f = open_file((dir.path / "t.txt").string(), "r");
    ASSERT_TRUE(f);
    std::string got;
    std::vector<long> positions;
    for (int c; (c = file_getc(*f)) != EOF;) {
        got += static_cast<char>(c);
        positions.push_back(file_tell(*f));
    }
    EXPECT_EQ(got, "ab\ncd\re\n\nf");
    // Positions count file bytes: the CR LF pair moved by two.
    EXPECT_EQ(positions[2], 4);
    EXPECT_EQ(file_getc(*f), EOF) << "control-Z ends the file for good";
    // Seeking back to byte 4 reads again after the control-Z end, and 'c' is the byte there.
    ASSERT_TRUE(file_seek(*f, 4));
    EXPECT_EQ(file_getc(*f), 'c');
}

TEST(FileIo, BinaryModePassesBytes)
{
    TempDir dir;
    // The length is given because the bytes hold a NUL, which would end a C string.
    std::string bytes("ab\r\n\x1a\x00z", 7);
    dir.write("b.bin", bytes);
    FileHandle f = open_file((dir.path / "b.bin").string(), "rb");
    ASSERT_TRUE(f);
    std::string got;
    for (int c; (c = file_getc(*f)) != EOF;)
        got += static_cast<char>(c);
    EXPECT_EQ(got, bytes);
}

TEST(FileIo, LinesAndMissingFiles)
{
    TempDir dir;
    dir.write("l.txt", "one\r\ntwo\nlast");
    FileHandle f = open_file((dir.path / "l.txt").string(), "r");
    std::string line;
    // The newline is kept, and CR LF comes back as "\n".
    ASSERT_TRUE(file_gets(line, 500, *f));
    EXPECT_EQ(line, "one\n");
    // A limit of 3 yields at most 2 characters, so the rest of "two" comes with the next call.
    ASSERT_TRUE(file_gets(line, 3, *f));
    EXPECT_EQ(line, "tw");
    ASSERT_TRUE(file_gets(line, 500, *f));
    EXPECT_EQ(line, "o\n");
    ASSERT_TRUE(file_gets(line, 500, *f));
    // A last line without a newline is returned as it is. The next call returns false.
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(file_gets(line, 500, *f));
    EXPECT_FALSE(open_file((dir.path / "none").string(), "r"));
}

// A directory is never the file looked for, although this system would let
// it be opened for reading: a search goes on to the next element.
TEST(FileIo, DirectoriesAreNoFiles)
{
    TempDir dir;
    // The file inside makes "first/cmr10.tfm" a directory.
    dir.write("first/cmr10.tfm/inside", "x");
    dir.write("second/cmr10.tfm", "tfm");
    for (const char* mode : {"r", "rb"})
        EXPECT_FALSE(open_file((dir.path / "first" / "cmr10.tfm").string(), mode)) << mode;
    // A ';' separates search path elements, tried in order.
    std::string path = (dir.path / "first").string() + ";" + (dir.path / "second").string();
    FileHandle f = search_open(test_run.config.path_search, path.c_str(), "cmr10.tfm", "rb");
    ASSERT_TRUE(f);
    EXPECT_EQ(file_getc(*f), 't');
}

TEST(Shell, CommandsRunAndAreWaitedFor)
{
    TempDir dir;
    std::string target = (dir.path / "made").string();
    EXPECT_EQ(run_command("touch " + shell_quote(target)), 0);
    EXPECT_TRUE(std::filesystem::exists(target));
    // A leading "COMMAND /C" is accepted in any case and after blanks. The exit status of what
    // follows is returned.
    EXPECT_EQ(run_command("COMMAND /C exit 3"), 3);
    EXPECT_EQ(run_command("command /c true"), 0);
    EXPECT_EQ(run_command(" \tcommand /c exit 4"), 4);
}

TEST(Shell, QuotedTextCannotRunCommands)
{
    TempDir dir;
    std::string marker = (dir.path / "pwned").string();
    // Each text carries a separator, a substitution, a quote or a newline. Once quoted, printf
    // writes it back unchanged and no marker file appears.
    const std::string nasty[] = {
        "x; touch " + marker,
        "$(touch " + marker + ")",
        "`touch " + marker + "`",
        "a'b; touch " + marker + "'",
        "x\ntouch " + marker,
    };
    for (const std::string& text : nasty) {
        std::string out = (dir.path / "echo.txt").string();
        EXPECT_EQ(run_command("printf %s " + shell_quote(text) + " > " + shell_quote(out)), 0);
        EXPECT_EQ(read_file(out), text);
        EXPECT_FALSE(std::filesystem::exists(marker)) << text;
    }
}

// Plain words stay as they are (so that the usual font names print as
// themselves); anything else is quoted and still reaches the command as
// the one word it was.
TEST(Shell, ShellWordsAreQuotedOnlyWhenNeeded)
{
    TempDir dir;
    const std::string marker = (dir.path / "pwned").string();
    // Letters, digits and "-_.,+/:@%^" stay plain. Empty text, blanks, quotes, '~', '*', newlines
    // and bytes above 127 get quoted.
    const struct {
        std::string text;
        bool plain;
    } cases[] = {
        {"cmr10", true},
        {"ec-lmr10", true},
        {"a_b.c,d+e/f:g@h%i^j", true},
        {"", false},
        {"a b", false},
        {"x;touch " + marker, false},
        {"$(touch " + marker + ")", false},
        {"`touch " + marker + "`", false},
        {"it's", false},
        {"~root", false},
        {"*", false},
        {"a\nb", false},
        {"\xe9t\xe9", false},
    };
    for (const auto& c : cases) {
        const std::string word = shell_word(c.text);
        EXPECT_EQ(word == c.text, c.plain) << c.text;
        const std::string out = (dir.path / "word.txt").string();
        // The brackets show that even empty text reaches printf as one argument.
        EXPECT_EQ(run_command("printf '[%s]' " + word + " > " + shell_quote(out)), 0) << word;
        EXPECT_EQ(read_file(out), "[" + c.text + "]");
        EXPECT_FALSE(std::filesystem::exists(marker)) << c.text;
    }
}

// A command gets its own changes to the environment; ours stays as it was.
TEST(Shell, EnvironmentChangesReachOnlyTheCommand)
{
    TempDir dir;
    ScopedEnv kept("QUILL_TEST_KEPT", "kept");
    ScopedEnv removed("QUILL_TEST_REMOVED", "there");
    ScopedEnv changed("QUILL_TEST_CHANGED", "old");
    const std::string out = (dir.path / "env.txt").string();
    // nullopt removes a variable. "a b" checks that a value with a blank arrives whole.
    const std::vector<EnvChange> changes{
        {"QUILL_TEST_REMOVED", std::nullopt}, {"QUILL_TEST_CHANGED", "new"}, {"QUILL_TEST_ADDED", "a b"}};
    // "${QUILL_TEST_REMOVED-unset}" prints "unset" only when the variable is absent in the
    // command.
    EXPECT_EQ(run_command("echo \"$QUILL_TEST_KEPT|${QUILL_TEST_REMOVED-unset}|$QUILL_TEST_CHANGED|"
                          "$QUILL_TEST_ADDED\" > " + shell_quote(out),
                          changes),
              0);
    EXPECT_EQ(read_file(out), "kept|unset|new|a b\n");
    // After the command, this process's environment has its earlier values and no added variable.
    EXPECT_STREQ(env_value("QUILL_TEST_REMOVED"), "there");
    EXPECT_STREQ(env_value("QUILL_TEST_CHANGED"), "old");
    EXPECT_EQ(env_value("QUILL_TEST_ADDED"), nullptr);
}

// A file written atomically is there whole or not at all: the new bytes
// replace the old ones, and a failed write leaves nothing behind.
TEST(AtomicFile, WritesWholeFilesOrNothing)
{
    TempDir dir;
    std::string error;
    const std::string file = (dir.path / "font.300pk").string();
    ASSERT_TRUE(write_file_atomically(file, "first", error)) << error;
    EXPECT_EQ(read_file(file), "first");
    ASSERT_TRUE(write_file_atomically(file, std::string(100000, 'x'), error)) << error;
    EXPECT_EQ(read_file(file), std::string(100000, 'x'));
    // The usual permissions, not the temporary file's private ones.
    const mode_t mask = umask(022);
    ASSERT_TRUE(write_file_atomically(file, "third", error)) << error;
    umask(mask);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    // Nothing but the file itself is left in the directory.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        entries += entry.path().filename() == "font.300pk" ? 1 : 100;
    EXPECT_EQ(entries, 1);

    // A directory that does not exist: an error and no file.
    EXPECT_FALSE(write_file_atomically((dir.path / "nosuch" / "f").string(), "x", error));
    EXPECT_FALSE(error.empty());
    // A failed write makes no missing directory on its way.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "nosuch"));

    // Directories are made with their parents; a file in the way is an error.
    EXPECT_TRUE(make_directories((dir.path / "a" / "b").string(), error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path / "a" / "b"));
    // Making directories that already exist still succeeds.
    EXPECT_TRUE(make_directories((dir.path / "a" / "b").string(), error)) << "already there";
    // A path below a regular file cannot be made and sets an error.
    EXPECT_FALSE(make_directories(file + "/c", error));
    EXPECT_FALSE(error.empty());
}

TEST(System, DirectoryListingAndEnvironment)
{
    TempDir dir;
    dir.write("sub/file", "x");
    dir.write("plain", "y");
    bool saw_sub = false, saw_plain = false;
    for (const DirEntry& e : list_directory(dir.path.string())) {
        if (e.name == "sub")
            saw_sub = e.is_directory;
        if (e.name == "plain")
            saw_plain = !e.is_directory;
    }
    EXPECT_TRUE(saw_sub);
    EXPECT_TRUE(saw_plain);
    // A missing directory lists as empty rather than failing.
    EXPECT_TRUE(list_directory((dir.path / "nosuch").string()).empty());

    ScopedEnv v("QUILL_TEST_VARIABLE", "value");
    EXPECT_STREQ(env_value("QUILL_TEST_VARIABLE"), "value");
    ScopedEnv u("QUILL_TEST_UNSET", nullptr);
    EXPECT_EQ(env_value("QUILL_TEST_UNSET"), nullptr);
    // current_directory agrees with std::filesystem's current path.
    EXPECT_EQ(current_directory(), std::filesystem::current_path().string());
    std::tm now = local_time_now();
    EXPECT_GE(now.tm_year, 120);
}

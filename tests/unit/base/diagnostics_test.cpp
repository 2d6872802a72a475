/*
 * Unit tests for the diagnostics, memory, string pool and output-name helpers. Each call that may
 * end the run goes through capture, so its exit code and standard-error text can be checked inside
 * the test process. The tests set fields of shared globals (diagnostics, settings, storage,
 * test_run) directly before a call and read them back after it. Loops over tables call
 * fresh_test_run between iterations where each case needs its own start.
 */
#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/output_names.h"
#include "output/output_part.h"
#include "base/settings.h"
#include "base/string_pool.h"
#include "support/in_process.h"
#include "support/test_run.h"

using Diagnostics_ = QuillTest;

TEST_F(Diagnostics_, WarningEndsPendingProgressLineAndReturns)
{
    // A nonzero column means a progress line is still open, so the message must break it first.
    diagnostics.progress_column = 12;   // e.g. "[1] [2] " on the terminal
    Outcome o = capture([] { report_error("just a warning"); });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "\nquill: just a warning\n");
    EXPECT_EQ(diagnostics.progress_column, 0);

    // The first report set the column back to zero, so this one prints without the leading
    // newline.
    o = capture([] { report_error("second"); });
    EXPECT_EQ(o.err, "quill: second\n") << "no blank line without pending progress";
}

namespace {
// Counts calls to the finish hook, so the fatal path can be shown to call it exactly once.
int finish_calls = 0;
void count_finish() { ++finish_calls; }
} // namespace

TEST_F(Diagnostics_, FatalFinishesOpenOutputOnceAndEndsWithCode1)
{
    finish_calls = 0;
    // A message starting with '!' takes the fatal path: exit code 1, the hook called once and then
    // set to null.
    diagnostics.finish_output_hook = count_finish;
    Outcome o = capture([] { report_error("! something broke"); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! something broke\n");
    EXPECT_EQ(finish_calls, 1);
    EXPECT_EQ(diagnostics.finish_output_hook, nullptr);
}

TEST_F(Diagnostics_, FatalErrorTakesTheSamePathAndNeverReturns)
{
    finish_calls = 0;
    diagnostics.finish_output_hook = count_finish;
    bool returned = false;
    // returned is set only if fatal_error comes back; capture still yields the outcome of the
    // exit, so returned staying false shows the call does not return.
    Outcome o = capture([&] {
        fatal_error("! something broke");
        returned = true;
    });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! something broke\n");
    EXPECT_EQ(finish_calls, 1);
    EXPECT_FALSE(returned);
}

TEST_F(Diagnostics_, ProgressWriteCountsColumnsAndIsSilentWhenQuiet)
{
    Outcome o = capture([] { progress_write("[1] [2] "); });
    EXPECT_EQ(o.err, "[1] [2] ");
    EXPECT_EQ(diagnostics.progress_column, 8);
    // The column counts from the last newline: "x\nab" leaves 2, not 8 + 4.
    capture([] { progress_write("x\nab"); });
    EXPECT_EQ(diagnostics.progress_column, 2);
    // Quiet suppresses the output; the column is not checked in this case.
    settings.quiet = true;
    o = capture([] { progress_write("[3] "); });
    EXPECT_EQ(o.err, "");
}

TEST_F(Diagnostics_, ProgressBreaksBeforeAnItemThatWouldPassColumn75)
{
    // At column 70, an item of width 5 ends at 75 and still fits; width 6 would reach 76, so a
    // newline is written first and the column returns to zero.
    diagnostics.progress_column = 70;
    Outcome o = capture([] { progress_break(5); });
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(diagnostics.progress_column, 70);
    o = capture([] { progress_break(6); });
    EXPECT_EQ(o.err, "\n");
    EXPECT_EQ(diagnostics.progress_column, 0);
}

using Memory = QuillTest;

TEST_F(Memory, AllocateLimitsZeroSizeAndTotal)
{
    long before = storage.memory_state.total_allocated;
    // A request of zero, or a negative size, still hands out one byte, and the total grows by one
    // for each.
    auto* one = static_cast<unsigned char*>(allocate(0));
    one[0] = 7;   // a usable byte (the sanitizer build checks the bound)
    EXPECT_EQ(storage.memory_state.total_allocated, before + 1);
    allocate(-5);
    EXPECT_EQ(storage.memory_state.total_allocated, before + 2);

    // 65500 is the largest request accepted; one more byte is fatal with the 64K message below.
    auto* big = static_cast<unsigned char*>(allocate(65500));
    big[65499] = 1;
    EXPECT_EQ(storage.memory_state.total_allocated, before + 2 + 65500);

    Outcome o = capture([] { allocate(65501); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! can't allocate more than 64K!\n");
}

TEST_F(Memory, AllocationTraceUnderDebug128)
{
    // Debug flag 128 traces each allocation with the size actually taken, so the zero request
    // shows as 1.
    settings.debug_flags = 128;
    Outcome o = capture([] { allocate(0); allocate(40); });
    EXPECT_EQ(o.err, "Alloc 1\nAlloc 40\n");
}

// The minimal node reverse_list works on: a next pointer plus a payload to tell nodes apart.
struct Link {
    Link* next;
    int id;
};

TEST_F(Memory, ReverseList)
{
    EXPECT_EQ(reverse_list<Link>(nullptr), nullptr);

    Link single{nullptr, 1};
    EXPECT_EQ(reverse_list(&single), &single);
    EXPECT_EQ(single.next, nullptr);

    // Built as a -> b -> c; after reversal c is the head and each next points back.
    Link c{nullptr, 3}, b{&c, 2}, a{&b, 1};
    Link* head = reverse_list(&a);
    ASSERT_EQ(head, &c);
    EXPECT_EQ(c.next, &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.next, nullptr);
}

TEST_F(Memory, HexTable)
{
    // Both letter cases map to 10..15, while every other byte maps to 0, including 0, 255 and the
    // characters just around the digits ('/' and ':').
    const struct { unsigned char c; int value; } cases[] = {
        {'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15},
        {'G', 0}, {'g', 0}, {' ', 0}, {0, 0}, {255, 0}, {'/', 0}, {':', 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex_value[c.c], c.value) << "code " << int(c.c);
}

using StringPoolTest = QuillTest;

TEST_F(StringPoolTest, LimitsOfOneBlock)
{
    // A block holds 24800 bytes, one of them the leading empty string, so 24799 remain: 24798
    // characters plus the terminator just fit, while 24799 characters need 24800 and cannot fit
    // any block.
    new_string_block();
    std::string fits(24798, 'x');
    char* copy = new_string(fits.c_str());
    EXPECT_EQ(std::strlen(copy), 24798u);

    std::string too_long(24799, 'y');
    Outcome o = capture([&] { new_string(too_long.c_str()); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! out of string space\n");
}

TEST_F(StringPoolTest, CopiesNeverMoveAndNoneStaysNone)
{
    // A null source gives null instead of a copy.
    EXPECT_EQ(new_string(static_cast<const char*>(nullptr)), nullptr);
    char* first = new_string("first");
    char* block_before = storage.string_pool.block;
    std::vector<char*> later;
    // Ten copies of 10001 bytes each exceed one block and force new blocks; the checks after show
    // that earlier copies stay in place and intact.
    for (int i = 0; i < 10; ++i)
        later.push_back(new_string(std::string(10000, 'a' + i).c_str()));
    EXPECT_NE(storage.string_pool.block, block_before) << "new blocks were started";
    EXPECT_STREQ(first, "first");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(later[i], std::string(10000, 'a' + i));
    EXPECT_STREQ(storage.string_pool.empty_string, "");
}

TEST_F(StringPoolTest, NewBlockStartsOnePastAnEmptyString)
{
    new_string_block();
    // Byte 0 of each block is a terminator, so the block start doubles as an empty string, and
    // copies begin one past it.
    EXPECT_EQ(storage.string_pool.next_string, storage.string_pool.block + 1);
    EXPECT_EQ(storage.string_pool.block[0], '\0');
    EXPECT_EQ(storage.string_pool.limit, storage.string_pool.block + 24800);
}

TEST_F(StringPoolTest, EnsureRoomStartsBlockOnlyPastHalf)
{
    new_string_block();
    char* block = storage.string_pool.block;
    // 12500 of 24800 bytes is exactly half, so no new block yet; the two bytes of "b" push past
    // half, and the next ensure_string_room starts one.
    new_string(std::string(12498, 'a').c_str());   // 1 + 12499 = 12500 bytes used
    ensure_string_room();
    EXPECT_EQ(storage.string_pool.block, block);
    new_string("b");
    ensure_string_room();
    EXPECT_NE(storage.string_pool.block, block);
}

TEST_F(StringPoolTest, DirectWriteMovesToNewBlockWhenFull)
{
    new_string_block();
    new_string(std::string(24790, 'a').c_str());
    char* block = storage.string_pool.block;
    // With 1 + 24791 = 24792 bytes used, only 8 remain, so the 300-byte write goes to a new block
    // and the returned pointer lies there.
    char* name = pool_write(std::string(300, 'n'));
    EXPECT_NE(storage.string_pool.block, block);
    EXPECT_EQ(std::string(name), std::string(300, 'n'));
}

using OutputNames = QuillTest;

TEST_F(OutputNames, NumberedNames)
{
    const struct {
        const char* name;
        std::vector<std::string> expected;
    } cases[] = {
        {"doc.ps", {"doc.001", "doc.002", "doc.003"}},
        {"doc", {"doc001", "doc002"}},
        {"a.b.c", {"a.b.001"}},
        {"dir/x.", {"dir/x.001"}},
        {"dir.v2/doc", {"dir.v2/doc001", "dir.v2/doc002"}},
        {"c:\\tex.out\\doc.ps", {"c:\\tex.out\\doc.001"}},
    };
    for (const auto& c : cases) {
        // Each name starts a new run, so its numbering begins at 001.
        fresh_test_run("quill");
        test_run.facts.output_name = new_string(c.name);
        for (const std::string& e : c.expected) {
            next_output_name(test_run.facts, test_run.output.output_numbering);
            EXPECT_EQ(test_run.facts.output_name, e) << c.name;
        }
    }
}

TEST_F(OutputNames, FourDigitsFromTheThousandthFile)
{
    test_run.facts.output_name = new_string("doc.ps");
    // After 999 calls the counter reads 999; the next call widens it to four digits rather than
    // wrapping.
    for (int i = 0; i < 999; ++i)
        next_output_name(test_run.facts, test_run.output.output_numbering);
    EXPECT_STREQ(test_run.facts.output_name, "doc.999");
    next_output_name(test_run.facts, test_run.output.output_numbering);
    EXPECT_STREQ(test_run.facts.output_name, "doc.1000");
}

TEST_F(OutputNames, CommandOutputStaysAndEmptyNameIsFatal)
{
    // Names starting with ! or | send output to a command and are left unchanged by numbering.
    for (const char* name : {"!lpr", "|lpr -Pps"}) {
        test_run.facts.output_name = new_string(name);
        next_output_name(test_run.facts, test_run.output.output_numbering);
        EXPECT_STREQ(test_run.facts.output_name, name);
    }
    // The pool's empty string stands for no name at all, which separate files cannot be numbered
    // from.
    test_run.facts.output_name = storage.string_pool.empty_string;
    Outcome o = capture([] { next_output_name(test_run.facts, test_run.output.output_numbering); });
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "quill: ! need an output file name to specify separate files\n");
}

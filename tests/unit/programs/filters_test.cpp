// The native filters on their own, over kernel handles: command-line words, DOS text lines,
// inputs and outputs larger than one read or write, and the programs on Z: that call them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "../kernel/machine_fixture.h"
#include "kernel/console/console_output.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "programs/filter_io.h"
#include "programs/filters.h"

using namespace kernel;

namespace {

TEST(FilterWords, QuotesSwitchesAndBlanks) {
    struct Case {
        const char* arguments;
        const char* words;   // each word in brackets, a quoted one marked with a star
    } cases[] = {
        {"", ""},
        {"  \t ", ""},
        {" /C \"x y\" FILE.TXT", "[/C][*x y][FILE.TXT]"},
        {"/V/C/n", "[/V][/C][/n]"},
        {"\"\"\"hi\"\"\"", "[*\"hi\"]"},
        {"\"open", "[*open]"},
        {"\"\"", "[*]"},
        {"a\"b c\"", "[a][*b c]"},
        {"/+12 C:/DIR/F", "[/+12][C:/DIR/F]"},
        {"x\r", "[x]"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const FilterWord& word : splitFilterWords(c.arguments))
            joined.append("[").append(word.quoted ? "*" : "").append(word.text).append("]");
        EXPECT_EQ(joined, c.words) << c.arguments;
    }
}

TEST(FilterLines, LineEnds) {
    struct Case {
        const char* data;
        const char* lines;
    } cases[] = {
        {"", ""},
        {"a", "[a]"},
        {"a\r\nb\r\n", "[a][b]"},
        {"a\nb", "[a][b]"},
        {"\r\n\r\n", "[][]"},
        {"a\r\r\n", "[a\r]"},   // one CR belongs to the line end, another is text
    };
    for (const Case& c : cases) {
        std::string joined;
        for (std::string_view line : splitLines(c.data))
            joined.append("[").append(line).append("]");
        EXPECT_EQ(joined, c.lines) << c.data;
    }
}

struct FiltersTest : KernelMachineTest {
    // Runs a filter with handle 0 reading `input` (a file on C:) and handle 1 writing OUT;
    // the exit code, and the output in `output`.
    uint8_t run(FilterId id, const char* arguments, const char* input, std::string& output) {
        return runWith([&] { return runFilter(id, arguments); }, input, output);
    }
    template <typename Filter>
    uint8_t runWith(Filter filter, const char* input, std::string& output) {
        uint16_t in = 0, out = 0, saved0 = 0, saved1 = 0;
        EXPECT_EQ(duplicateHandle(0, saved0), DOS_OK);
        EXPECT_EQ(duplicateHandle(1, saved1), DOS_OK);
        EXPECT_EQ(openFile(input, 0, in), DOS_OK);
        EXPECT_EQ(createFile("C:\\OUT", 0, out), DOS_OK);
        forceDuplicateHandle(in, 0);
        forceDuplicateHandle(out, 1);
        closeHandle(in);
        closeHandle(out);
        uint8_t code = filter();
        forceDuplicateHandle(saved0, 0);
        forceDuplicateHandle(saved1, 1);
        closeHandle(saved0);
        closeHandle(saved1);
        output = readHostFile("out");
        return code;
    }
};

// Many lines in, more than one 64 KB read and one 32 KB write: nothing lost at the seams.
TEST_F(FiltersTest, LargeInputsPassEveryLine) {
    std::string text, reversed;
    constexpr int LINES = 20000;
    for (int i = 0; i < LINES; ++i) text += "line " + std::to_string(100000 + i) + "\r\n";
    for (int i = LINES - 1; i >= 0; --i) reversed += "line " + std::to_string(100000 + i) + "\r\n";
    writeHostFile("big", reversed);
    ASSERT_GT(text.size(), 0x20000u);

    std::string output;
    EXPECT_EQ(run(FilterId::Sort, "", "C:\\BIG", output), 0);
    EXPECT_EQ(output, text);
    EXPECT_EQ(run(FilterId::Find, "/C \"line\"", "C:\\BIG", output), 0);
    EXPECT_EQ(output, std::to_string(LINES) + "\r\n");
    EXPECT_EQ(run(FilterId::More, "", "C:\\BIG", output), 0);
    EXPECT_EQ(output, reversed);
    EXPECT_EQ(run(FilterId::Find, "\"line 11999\"", "C:\\BIG", output), 0);
    EXPECT_EQ(output, "line 119999\r\nline 119998\r\nline 119997\r\nline 119996\r\n"
                      "line 119995\r\nline 119994\r\nline 119993\r\nline 119992\r\n"
                      "line 119991\r\nline 119990\r\n");
}

TEST_F(FiltersTest, SortColumnsReverseAndTies) {
    writeHostFile("in", "b 2\r\nA 2\r\na 1\r\nc\r\n");
    struct Case {
        const char* arguments;
        const char* expected;
    } cases[] = {
        {"", "a 1\r\nA 2\r\nb 2\r\nc\r\n"},
        {"/R", "c\r\nb 2\r\nA 2\r\na 1\r\n"},
        {"/+3", "c\r\na 1\r\nb 2\r\nA 2\r\n"},
        {"/R /+3", "b 2\r\nA 2\r\na 1\r\nc\r\n"},
        {"/+99", "b 2\r\nA 2\r\na 1\r\nc\r\n"},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(run(FilterId::Sort, c.arguments, "C:\\IN", output), 0) << c.arguments;
        EXPECT_EQ(output, c.expected) << c.arguments;
    }
}

// Input many times the memory budget is sorted in runs and merged: the same lines in the same
// order as in memory, ties (letter case does not count) in input order, in both directions,
// and a line longer than a run file's read piece.
TEST_F(FiltersTest, SortBeyondItsBudgetMergesRunsToTheSameOrder) {
    std::string text;
    uint32_t seed = 7;
    for (int i = 0; i < 60000; ++i) {
        seed = seed * 1103515245u + 12345u;
        int length = int(seed >> 28) % 4;
        for (int k = 0; k < length; ++k) text += "aAbB"[(seed >> (8 + 2 * k)) & 3];
        text += " " + std::to_string(i % 7) + "\r\n";
        if (i == 30000) text += std::string(100000, 'q') + "\r\n";
    }
    writeHostFile("in", text + "last line without an end");
    ASSERT_GT(text.size(), size_t(6 * 0xFE00));
    for (const char* arguments : {"", "/R", "/+3"}) {
        std::string inMemory, merged;
        EXPECT_EQ(runWith([&] { return runSortWithin(arguments, size_t(1) << 30); }, "C:\\IN",
                          inMemory), 0);
        EXPECT_EQ(runWith([&] { return runSortWithin(arguments, 1); }, "C:\\IN", merged), 0);
        EXPECT_EQ(std::count(merged.begin(), merged.end(), '\n'), 60002) << arguments;
        EXPECT_TRUE(merged == inMemory) << arguments;
    }
}

// When host memory runs out before the budget does, what is held goes to a run and SORT goes
// on: the same output, exit code 0, no abort.
TEST_F(FiltersTest, SortOutOfHostMemorySpillsAndGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not live under an address-space limit";
#endif
    std::string text;
    for (uint32_t i = 0; i < 300000; ++i) text += std::to_string(i * 7919u % 300007u) + " line\r\n";
    writeHostFile("in", text);
    std::string expected;
    ASSERT_EQ(runWith([] { return runSortWithin("", size_t(1) << 20); }, "C:\\IN", expected), 0);
    // Host memory a few megabytes above what the process holds, while SORT runs.
    auto sortWithLittleMemory = [] {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit;
        getrlimit(RLIMIT_AS, &limit);
        rlimit tight = limit;
        tight.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (3u << 20);
        setrlimit(RLIMIT_AS, &tight);
        uint8_t code = runSortWithin("", size_t(1) << 30);
        setrlimit(RLIMIT_AS, &limit);
        return code;
    };
    auto checkedRun = [&] {
        std::string output;
        uint8_t code = runWith(sortWithLittleMemory, "C:\\IN", output);
        flushConsoleOutput();
        std::fprintf(stderr, "code %d, %zu of %zu bytes\n", code, output.size(), expected.size());
        return code == 0 && output == expected ? 0 : 1;
    };
    EXPECT_EXIT(std::_Exit(checkedRun()), ::testing::ExitedWithCode(0), "");
}

TEST_F(FiltersTest, FindExitCodes) {
    writeHostFile("in", "alpha\r\nbeta\r\n");
    struct Case {
        const char* arguments;
        uint8_t code;
    } cases[] = {
        {"\"alpha\"", 0}, {"\"gamma\"", 1}, {"/V \"a\"", 1}, {"/V \"l\"", 0},
        {"/C \"gamma\"", 1}, {"\"a\" C:\\NOPE", 2}, {"", 2}, {"/Z \"a\"", 2}, {"alpha", 2},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(run(FilterId::Find, c.arguments, "C:\\IN", output), c.code) << c.arguments;
    }
}

TEST_F(FiltersTest, ProgramsOnTheSystemDriveCallTheService) {
    initialiseFilters();
    for (const char* name : {"Z:\\SORT.COM", "Z:\\MORE.COM", "Z:\\FIND.COM"}) {
        uint16_t handle = 0;
        ASSERT_EQ(openFile(name, 0, handle), DOS_OK) << name;
        uint8_t bytes[16] = {};
        uint16_t done = 0;
        readHandle(handle, bytes, sizeof bytes, done);
        closeHandle(handle);
        ASSERT_EQ(done, 9) << name;
        EXPECT_EQ(bytes[2], FILTER_SERVICE_MARK);
        EXPECT_EQ(bytes[3], 0xCD);
        EXPECT_EQ(bytes[4], FILTER_SERVICE_VECTOR);
    }
    EXPECT_NE(nativeHandlerAt(getVector(FILTER_SERVICE_VECTOR)), nullptr);
}

}  // namespace

// The native filters on their own, over kernel handles: command-line words, DOS text lines,
// inputs and outputs larger than one read or write, and the programs on Z: that call them.
#include <gtest/gtest.h>

#include <string>

#include "../kernel/machine_fixture.h"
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
        uint16_t in = 0, out = 0, saved0 = 0, saved1 = 0;
        EXPECT_EQ(duplicateHandle(0, saved0), DOS_OK);
        EXPECT_EQ(duplicateHandle(1, saved1), DOS_OK);
        EXPECT_EQ(openFile(input, 0, in), DOS_OK);
        EXPECT_EQ(createFile("C:\\OUT", 0, out), DOS_OK);
        forceDuplicateHandle(in, 0);
        forceDuplicateHandle(out, 1);
        closeHandle(in);
        closeHandle(out);
        uint8_t code = runFilter(id, arguments);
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

// Redirection parsing and pipe files: what parseRedirections leaves in the line and takes out
// as names, and where createPipeFile and createTempFileIn put their files and how they name
// them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../dos/machine_fixture.h"
#include "dos/heap.h"
#include "shell/pipe_files.h"
#include "shell/redirection.h"

namespace {

// The stages of a rewritten line, joined with " | " to compare them at a glance.
std::string stagesOf(const char* line, int count) {
    std::string joined;
    for (int i = 0; i < count; ++i) {
        if (i) joined += " | ";
        joined += '[';
        joined += line;
        joined += ']';
        line += std::strlen(line) + 1;
    }
    return joined;
}

TEST(ParseRedirections, TableOfLines) {
    heapReset(DEFAULT_HEAP_CAPACITY);
    struct Case {
        const char* line;
        const char* stages;
        const char* input;    // nullptr: none named
        const char* output;
        bool append;
    } cases[] = {
        {"DIR", "[DIR]", nullptr, nullptr, false},
        {"DIR > LIST.TXT", "[DIR ]", nullptr, "LIST.TXT", false},
        {"DIR >> LIST.TXT", "[DIR ]", nullptr, "LIST.TXT", true},
        {"DIR>LIST.TXT /W", "[DIR /W]", nullptr, "LIST.TXT", false},
        {"DIR > A > B", "[DIR  ]", nullptr, "B", false},
        {"ECHO x >> A > B", "[ECHO x  ]", nullptr, "B", true},
        {"SORT < IN.TXT | SORT /R > OUT.TXT", "[SORT  ] | [ SORT /R ]", "IN.TXT", "OUT.TXT",
         false},
        {"A|B|C", "[A] | [B] | [C]", nullptr, nullptr, false},
        {"ECHO x |", "[ECHO x ] | []", nullptr, nullptr, false},
        {"ECHO \"a > b | c\"", "[ECHO \"a > b | c\"]", nullptr, nullptr, false},
        {"ECHO 'a < b' > F", "[ECHO 'a < b' ]", nullptr, "F", false},
        {"ECHO \"open > X", "[ECHO \"open > X]", nullptr, nullptr, false},
        {"ECHO 'it\"s' > F", "[ECHO 'it\"s' ]", nullptr, "F", false},
        // Delimiters before the name are skipped; the name ends at the next one or operator.
        {"DIR >,;=OUT,REST", "[DIR ,REST]", nullptr, "OUT", false},
        {"DIR >A<B|C", "[DIR ] | [C]", "B", "A", false},
        {"DIR >", "[DIR ]", nullptr, "", false},
        {"DIR > | MORE", "[DIR ] | [ MORE]", nullptr, "", false},
        {"< IN.TXT SORT", "[ SORT]", "IN.TXT", nullptr, false},
        {"TYPE X > PRN:", "[TYPE X ]", nullptr, "PRN:", false},
    };
    for (const Case& c : cases) {
        char line[256];
        std::strcpy(line, c.line);
        char* input = nullptr;
        char* output = nullptr;
        OutputMode mode = OutputMode::Truncate;
        int count = parseRedirections(line, &input, &output, &mode);
        ASSERT_GE(count, 1) << c.line;
        EXPECT_EQ(stagesOf(line, count), c.stages) << c.line;
        EXPECT_STREQ(input, c.input) << c.line;
        EXPECT_STREQ(output, c.output) << c.line;
        EXPECT_EQ(mode == OutputMode::Append, c.append) << c.line;
        heapFree(input);
        heapFree(output);
    }
    EXPECT_EQ(heapVerify(), 0);
}

TEST(ParseRedirections, LaterNamesReplaceEarlierOnesWithoutLeaking) {
    heapReset(DEFAULT_HEAP_CAPACITY);
    size_t before = heapFreeBytes();
    char line[256] = "X < A < B < C > D > E";
    char* input = nullptr;
    char* output = nullptr;
    OutputMode mode = OutputMode::Truncate;
    EXPECT_EQ(parseRedirections(line, &input, &output, &mode), 1);
    EXPECT_STREQ(input, "C");
    EXPECT_STREQ(output, "E");
    heapFree(input);
    heapFree(output);
    EXPECT_EQ(heapFreeBytes(), before);
}

TEST(ParseRedirections, NoMemoryForANameGivesMinusOne) {
    heapReset(DEFAULT_HEAP_CAPACITY);
    // Fill the heap so that not even a short name fits.
    while (heapAllocate(16) != nullptr) {
    }
    while (heapAllocate(1) != nullptr) {
    }
    char line[256] = "DIR > LIST.TXT";
    char* input = nullptr;
    char* output = nullptr;
    OutputMode mode = OutputMode::Truncate;
    EXPECT_EQ(parseRedirections(line, &input, &output, &mode), -1);
    EXPECT_EQ(output, nullptr);
    heapReset(DEFAULT_HEAP_CAPACITY);
}

TEST(RedirectionChars, OnlyTheThreeOperators) {
    for (int ch = 1; ch < 256; ++ch)
        EXPECT_EQ(isRedirectionChar(char(ch)), ch == '<' || ch == '>' || ch == '|') << ch;
}

struct PipeFilesTest : MachineTest {};

TEST_F(PipeFilesTest, NamesCountInHexadecimalPastTakenNames) {
    for (const char* taken : {"cmd0", "cmd1", "cmd2", "cmd3", "cmd4", "cmd5", "cmd6", "cmd7",
                              "cmd8", "cmd9"})
        writeHostFile(taken, "");
    char* name = createTempFileIn("C:\\", nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "C:\\CMDa");
    EXPECT_TRUE(std::filesystem::exists(root / "c" / "cmda"));
    EXPECT_EQ(readHostFile("cmda"), "");
    deleteTempFile(name);
    EXPECT_FALSE(std::filesystem::exists(root / "c" / "cmda"));
}

TEST_F(PipeFilesTest, ExtensionDirectoryWithoutBackslashAndMissingDirectory) {
    std::filesystem::create_directory(root / "c" / "t");
    char* name = createTempFileIn("C:\\T", ".TMP");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "C:\\T\\CMD0.TMP");
    deleteTempFile(name);
    EXPECT_EQ(createTempFileIn("C:\\NOPE", nullptr), nullptr);
    deleteTempFile(nullptr);
}

TEST_F(PipeFilesTest, PlacesInOrder) {
    struct Place {
        const char* variable;   // set to the value, or nullptr
        const char* value;
        const char* hostFile;   // where the file appears below C:'s folder
    } places[] = {
        {"TEMP", "C:\\NOPE", "cmd0"},   // a missing directory falls through
        {"TMP", "C:\\B", "b/cmd0"},
        {"TEMPDIR", "C:\\B", "b/cmd0"},
        {"TMPDIR", "C:\\B", "b/cmd0"},
        {nullptr, nullptr, "cmd0"},      // the current directory
    };
    std::filesystem::create_directory(root / "c" / "b");
    for (const Place& place : places) {
        if (place.variable) setEnvVariable(place.variable, place.value);
        char* name = createPipeFile();
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(std::filesystem::exists(root / "c" / place.hostFile))
            << (place.variable ? place.variable : "none");
        deleteTempFile(name);
        if (place.variable) setEnvVariable(place.variable, nullptr);
    }
    std::filesystem::create_directory(root / "c" / "tmp");
    char* name = createPipeFile();
    EXPECT_STREQ(name, "C:\\TMP\\CMD0");
    deleteTempFile(name);
    std::filesystem::create_directory(root / "c" / "temp");
    name = createPipeFile();
    EXPECT_STREQ(name, "C:\\TEMP\\CMD0");
    deleteTempFile(name);
}

}  // namespace

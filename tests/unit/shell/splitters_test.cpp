// Word splitting: word ends and starts with quotes and option words, unquoted copies,
// argument lists, keywords, the ON/OFF reading and the file-name character test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../dos/machine_fixture.h"
#include "dos/heap.h"
#include "text/splitters.h"

namespace {

using Splitters = MachineTest;

struct PositionCase {
    const char* text;
    size_t expected;   // offset of the result
};

TEST_F(Splitters, WordEndStopsAtDelimitersAndSlashesOutsideQuotes) {
    const PositionCase cases[] = {
        {"abc,def", 3},       {"/a,b", 4},          {"\"x y\"z rest", 6},
        {"DIR/W/P", 3},       {"/W/P", 2},          {"//A b", 3},
        {"/E:1024,2 x", 9},   {"", 0},              {"a=b", 1},
        {"a\"b c\"d e", 7},   {"\"open quote", 11}, {"x\ty", 1},
        {"/", 1},             {"ab;c", 2},          {"a\"/\"b/c", 5},
    };
    for (const PositionCase& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(size_t(wordEnd(text.data()) - text.data()), c.expected) << c.text;
    }
}

TEST_F(Splitters, WordStartSkipsStopCharacters) {
    const PositionCase cases[] = {
        {"  ,;x", 4}, {"", 0}, {"\"a", 0}, {" /x", 1}, {"\t=\x7f" "a", 3}, {"   ", 3},
    };
    for (const PositionCase& c : cases)
        EXPECT_EQ(size_t(wordStart(c.text) - c.text), c.expected) << c.text;
}

TEST_F(Splitters, CopyUnquotedDropsQuotePairsAndLoneQuotes) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"\"My Files\"\\x", "My Files\\x"},
        {"a\"b", "ab"},
        {"\"\"", ""},
        {"x\"y\"z\"w", "xyzw"},
        {"plain", "plain"},
        {"\"a\"\"b\"", "ab"},
    };
    for (const Case& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        char* copy = copyUnquoted(c.text, end);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy, c.expected) << c.text;
        heapFree(copy);
    }
}

TEST_F(Splitters, CopyUnquotedHonoursTheEndGiven) {
    const char* text = "\"ab\"cd";
    char* copy = copyUnquoted(text, text + 2);   // the partner lies beyond the end
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "a");
    heapFree(copy);
}

std::vector<std::string> words(const char* text) {
    int count = -1;
    ArgumentList list = splitArguments(text, count);
    std::vector<std::string> result;
    if (list == nullptr) return {"<null>"};
    for (char** word = list; *word != nullptr; ++word) result.emplace_back(*word);
    EXPECT_EQ(count, int(result.size())) << text;
    freeArgumentList(list);
    return result;
}

TEST_F(Splitters, SplitArgumentsGivesUnquotedWords) {
    using W = std::vector<std::string>;
    EXPECT_EQ(words(""), W{});
    EXPECT_EQ(words(" ,; "), W{});
    EXPECT_EQ(words("a \"b c\" d"), (W{"a", "b c", "d"}));
    EXPECT_EQ(words("DIR/W/P"), (W{"DIR", "/W", "/P"}));
    EXPECT_EQ(words("a,b;c=d"), (W{"a", "b", "c", "d"}));
    EXPECT_EQ(words("/E:1,2 x"), (W{"/E:1,2", "x"}));
    EXPECT_EQ(words("\"a b\"x y"), (W{"a bx", "y"}));
}

TEST_F(Splitters, SplitArgumentsOutOfMemoryLeavesNothingAllocated) {
    heapReset(64);
    size_t before = heapFreeBytes();
    int count = 7;
    EXPECT_EQ(splitArguments("one two three four five six seven eight", count), nullptr);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(heapFreeBytes(), before);
    EXPECT_EQ(heapVerify(), 0);
}

TEST_F(Splitters, MatchKeywordMovesPastWordAndDelimiters) {
    struct Case {
        const char* text;
        const char* word;
        bool matches;
        const char* rest;
    } cases[] = {
        {"not exist x", "not", true, "exist x"},
        {"nothing", "not", false, "nothing"},
        {"NOT", "not", true, ""},
        {"Not,;=x", "not", true, "x"},
        {"note", "not", false, "note"},
        {"no", "not", false, "no"},
        {"errorlevel 1", "errorlevel", true, "1"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        char* position = text.data();
        EXPECT_EQ(matchKeyword(position, c.word, std::strlen(c.word)), c.matches) << c.text;
        EXPECT_STREQ(position, c.rest) << c.text;
    }
}

TEST_F(Splitters, ParseOnOffClassifiesText) {
    EXPECT_EQ(parseOnOff(nullptr), ONOFF_MISSING);
    struct Case {
        const char* text;
        uint16_t expected;
    } cases[] = {
        {"", ONOFF_EMPTY},      {"  ,; ", ONOFF_EMPTY}, {"on", ONOFF_ON},
        {" OFF ", ONOFF_OFF},   {"ONX", ONOFF_OTHER},   {"ON OFF", ONOFF_OTHER},
        {"1", ONOFF_OTHER},     {",on;", ONOFF_ON},     {"oFf=", ONOFF_OFF},
        {"off now", ONOFF_OTHER}, {"o", ONOFF_OTHER},
    };
    for (const Case& c : cases) EXPECT_EQ(parseOnOff(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(Splitters, FileNameCharactersFollowTheCountryTable) {
    for (char ch : std::string("AZaz09!#$%&'()-@^_`{}~*?"))
        EXPECT_TRUE(isFileNameChar(ch)) << ch;
    for (char ch : std::string(" .\"/\\[]:|<>+=;,\t\x01"))
        EXPECT_FALSE(isFileNameChar(ch)) << int(ch);
}

TEST_F(Splitters, DelimitersAndTrimming) {
    for (char ch : std::string(" \t\r\n,;=\x01\x7f")) EXPECT_TRUE(isDelimiter(ch)) << int(ch);
    for (char ch : std::string("a/.:\"")) EXPECT_FALSE(isDelimiter(ch)) << ch;

    std::string text = "C:\\BIN;; ,";
    trimTrailingDelimiters(text.data());
    EXPECT_STREQ(text.c_str(), "C:\\BIN");
    text = "x ;\t ";
    trimTrailingBlanks(text.data());
    EXPECT_STREQ(text.c_str(), "x ;");
    EXPECT_STREQ(skipBlanks(" \t,x"), ",x");
    EXPECT_STREQ(skipDelimiters(" \t,x"), "x");
}

}  // namespace

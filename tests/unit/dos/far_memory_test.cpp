// Far-memory and near-string functions: overlapping moves, comparisons with their null rules,
// string copies across the heap, the tokenizer and the largest-buffer fallback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/far_memory.h"
#include "dos/near_strings.h"
#include "machine_fixture.h"

namespace {

using FarMemoryTest = MachineTest;

constexpr uint16_t SCRATCH = 0x7000;   // conventional memory the tests may scribble on

std::string farText(FarPointer p, uint16_t n) {
    std::string text(n, '\0');
    nearFromFar(text.data(), p, n);
    return text;
}

TEST_F(FarMemoryTest, MoveKeepsDataWhateverTheOverlap) {
    struct Case {
        const char* name;
        FarPointer destination, source;
        uint16_t n;
        const char* expected;   // the 12 bytes at SCRATCH:0 afterwards
    };
    // Start: "0123456789AB". Pointers name the same bytes through different segments.
    const Case cases[] = {
        {"destination one above the source", {SCRATCH, 1}, {SCRATCH, 0}, 11, "00123456789A"},
        {"destination below the source", {SCRATCH, 0}, {SCRATCH, 2}, 10, "23456789ABAB"},
        {"overlap seen only after normalising", {uint16_t(SCRATCH - 1), 17}, {SCRATCH, 0}, 11,
         "00123456789A"},
        {"source behind through another segment", {SCRATCH, 0}, {uint16_t(SCRATCH - 1), 18}, 10,
         "23456789ABAB"},
        {"the same bytes through another segment", {uint16_t(SCRATCH + 1), 0}, {SCRATCH, 16}, 11,
         "0123456789AB"},
        {"apart", {SCRATCH, 11}, {SCRATCH, 0}, 1, "0123456789A0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        farFromNear({SCRATCH, 0}, "0123456789AB", 12);
        farFromNear({SCRATCH, 16}, "0123456789AB", 12);
        farMemMove(c.destination, c.source, c.n);
        EXPECT_EQ(farText({SCRATCH, 0}, 12), c.expected);
        EXPECT_EQ(farText({SCRATCH, 16}, 12), "0123456789AB");
    }
}

TEST_F(FarMemoryTest, CopyGoesUpwardByteByByte) {
    farFromNear({SCRATCH, 0}, "abcdef", 6);
    farMemCopy({SCRATCH, 1}, {SCRATCH, 0}, 5);   // the real machine's smear
    EXPECT_EQ(farText({SCRATCH, 0}, 6), "aaaaaa");
}

TEST_F(FarMemoryTest, Comparisons) {
    farFromNear({SCRATCH, 0}, "Path\x81", 5);
    farFromNear({SCRATCH, 8}, "PATH\x9A", 5);
    farFromNear({SCRATCH, 16}, "PATh\xFF", 5);
    const FarPointer path{SCRATCH, 0}, upper{SCRATCH, 8}, high{SCRATCH, 16};
    struct Case {
        const char* name;
        int result;
        int expected;
    };
    const Case cases[] = {
        {"case counts", farMemCmp(path, upper, 4), 'a' - 'A'},
        {"unsigned bytes", farMemCmp(upper, high, 5) < 0, 1},
        {"no bytes", farMemCmp(path, high, 0), 0},
        {"ignoring case", farMemCmpIgnoreCase(path, upper, 4), 0},
        {"ignoring case above 80h", farMemCmpIgnoreCase(path, upper, 5), 0},
        {"null and null", farMemCmpIgnoreCase(NULL_FAR_POINTER, NULL_FAR_POINTER, 3), 0},
        {"null first", farMemCmpIgnoreCase(NULL_FAR_POINTER, upper, 3), 1},
        {"null second", farMemCmpIgnoreCase(upper, NULL_FAR_POINTER, 3), 0xFFFF},
        {"null with no bytes", farMemCmpIgnoreCase(upper, NULL_FAR_POINTER, 0), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST_F(FarMemoryTest, SearchLengthAndCopies) {
    farFromNear({SCRATCH, 0}, "hello\0world", 12);
    EXPECT_EQ(farMemChr({SCRATCH, 0}, 'o', 12), (FarPointer{SCRATCH, 4}));
    EXPECT_TRUE(isNull(farMemChr({SCRATCH, 0}, 'o', 4)));
    EXPECT_EQ(farStrLen({SCRATCH, 6}), 5);
    farStrCopy({SCRATCH, 32}, {SCRATCH, 6});
    EXPECT_EQ(farText({SCRATCH, 32}, 6), std::string("world\0", 6));
    char* copy = farStrDup({SCRATCH, 0});
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "hello");
    heapFree(copy);
    heapReset(16);
    EXPECT_EQ(farStrDup({SCRATCH, 0}), nullptr);
}

TEST_F(FarMemoryTest, NearStrings) {
    char* one = charString('x');
    EXPECT_STREQ(one, "x");
    char* prefix = copyPrefix("abcdef", 3);
    EXPECT_STREQ(prefix, "abc");
    char* whole = copyPrefix("ab", 10);
    EXPECT_STREQ(whole, "ab");
    replaceString(&prefix, whole);
    EXPECT_EQ(prefix, whole);
    char trailing[] = "C:\\DIR\\\\";
    cutTrailing(trailing, '\\');
    EXPECT_STREQ(trailing, "C:\\DIR");
    char buffer[16] = "ab";
    char* end = appendString(buffer + 2, "cd");
    EXPECT_EQ(end, buffer + 4);
    EXPECT_STREQ(buffer, "abcd");
    char mixed[] = "path\x81.txt";
    upcaseString(mixed);
    EXPECT_STREQ(mixed, "PATH\x9A.TXT");
    char* grown = static_cast<char*>(heapAllocate(100));
    std::strcpy(grown, "short");
    char* shrunk = shrinkString(grown);
    EXPECT_STREQ(shrunk, "short");
    EXPECT_EQ(heapVerify(), 0);
}

TEST_F(FarMemoryTest, TokensInPlace) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"a;b;c", ";", {"a", "b", "c"}},
        {"a;;b", ";", {"a", "", "b"}},
        {";a", ";", {"", "a"}},
        {"a;", ";", {"a", ""}},
        {"", ";", {""}},
        {"a b;c", "; ", {"a", "b", "c"}},
        {"a;b", "", {"a;b"}},
        {"a;b", nullptr, {"a;b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        std::vector<std::string> got;
        for (char* token = nextToken(text.data(), c.delimiters); token;
             token = nextToken(nullptr, c.delimiters))
            got.push_back(token);
        EXPECT_EQ(got, c.tokens);
    }
}

TEST_F(FarMemoryTest, TokenizingNests) {
    char outer[] = "a b,c d";
    char inner[] = "x.y";
    EXPECT_STREQ(nextToken(outer, ","), "a b");
    TokenizerState saved = saveTokenizer();
    EXPECT_STREQ(nextToken(inner, "."), "x");
    EXPECT_STREQ(nextToken(nullptr, "."), "y");
    EXPECT_EQ(nextToken(nullptr, "."), nullptr);
    restoreTokenizer(saved);
    EXPECT_STREQ(nextToken(nullptr, ","), "c d");
    EXPECT_EQ(nextToken(nullptr, ","), nullptr);
}

TEST_F(FarMemoryTest, LargestBufferFallsBackToWhatTheHeapHas) {
    struct Case {
        size_t heap;
        size_t expected;   // 0: none
    };
    const Case cases[] = {{DEFAULT_HEAP_CAPACITY, 32768}, {20000, 16384}, {100, 64}, {16, 0}};
    for (const Case& c : cases) {
        heapReset(c.heap);
        char* buffer = reinterpret_cast<char*>(1);
        size_t size = 7;
        int result = allocateLargestBuffer(&buffer, &size);
        if (c.expected) {
            EXPECT_EQ(result, 0) << c.heap;
            EXPECT_EQ(size, c.expected) << c.heap;
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(buffer, reinterpret_cast<char*>(1));   // untouched on failure
            EXPECT_EQ(size, 7u);
        }
    }
}

}  // namespace

// The environment block: sizes of the format, entry edits at the edges of the free space,
// name matching with its flags, block copies and moves, the shell-level set and lookup, and
// the start-up sizing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/dos_memory.h"
#include "dos/environment.h"
#include "dos/far_memory.h"
#include "dos/library_state.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/arena.h"
#include "kernel/process/process.h"
#include "machine_fixture.h"

namespace {

// What the variable operations reported while an action ran.
std::string reported;
void recordFull(const char* name) { reported += std::string("full ") + name + ";"; }
void recordMissing() { reported += "missing;"; }

template <typename Action>
std::string recordReports(Action action) {
    reported.clear();
    setEnvironmentReports({recordFull, recordMissing});
    action();
    setEnvironmentReports({});
    return reported;
}

class EnvironmentTest : public MachineTest {
protected:
    // A fresh block of `bytes` holding `entries` and the trailer strings.
    uint16_t makeBlock(uint32_t bytes, const std::vector<std::string>& entries,
                       const std::vector<std::string>& trailer = {}) {
        uint16_t segment = envAllocateBlock(bytes);
        EXPECT_NE(segment, 0);
        std::string image;
        for (const std::string& entry : entries) image += entry + '\0';
        if (entries.empty()) image += '\0';
        image += '\0';
        image += char(trailer.size());
        image += '\0';
        for (const std::string& text : trailer) image += text + '\0';
        farFromNear({segment, 0}, image.data(), uint16_t(image.size()));
        return segment;
    }

    // The entries of a block, in order.
    static std::vector<std::string> entriesOf(uint16_t segment) {
        std::vector<std::string> entries;
        envForEach(segment, [](void* list, uint16_t s, uint16_t offset) -> uint16_t {
            char* text = farStrDup({s, offset});
            static_cast<std::vector<std::string>*>(list)->push_back(text);
            heapFree(text);
            return 0;
        }, &entries);
        return entries;
    }

    static std::string image(uint16_t segment, uint16_t bytes) {
        std::string text(bytes, '\0');
        nearFromFar(text.data(), {segment, 0}, bytes);
        return text;
    }

    // Makes `segment` the shell's environment.
    void makeCurrent(uint16_t segment) { setCurrentEnvironment(segment); }
};

TEST_F(EnvironmentTest, SizesOfTheFormat) {
    uint16_t empty = envAllocateBlock(64);
    ASSERT_NE(empty, 0);
    EXPECT_EQ(image(empty, 4), std::string(4, '\0'));
    EXPECT_EQ(envVariablesLength(empty), 0);
    EXPECT_EQ(envBytesUsed(empty), 3);
    EXPECT_EQ(envBytesFree(empty), 61);
    EXPECT_EQ(envTrailerCount(empty, 0), 0);

    uint16_t full = makeBlock(64, {"A=1", "BB=22"}, {"C:\\X.COM"});
    EXPECT_EQ(envVariablesLength(full), 10);
    EXPECT_EQ(envTrailerEnd(full, 0), 13);
    EXPECT_EQ(envTrailerEnd(full, 1), 22);
    EXPECT_EQ(envTrailerEnd(full, 2), 0);      // there is only one trailer string
    EXPECT_EQ(envBytesUsed(full), 22);
    EXPECT_EQ(envTrailerCount(full, 2), 3);
    EXPECT_EQ(envTrailerCount(full, -2), 1);
    EXPECT_EQ(envClearTrailer(full), ENV_OK);
    EXPECT_EQ(envBytesUsed(full), 13);
    EXPECT_EQ(envAllocateBlock(0), 0);
}

TEST_F(EnvironmentTest, NoEnvironmentAnswers) {
    makeCurrent(0);
    char name[] = "PATH";
    EXPECT_EQ(envTrailerCount(0, 0), 0);
    EXPECT_EQ(envTrailerEnd(0, 0), 0);
    EXPECT_EQ(envFindEntry(0, "PATH"), ENV_NOT_FOUND);
    EXPECT_EQ(envInsertEntry(0, 0, "A", "1"), ENV_NO_ENVIRONMENT);
    EXPECT_EQ(envReplaceEntry(0, 0, "A", "1"), ENV_NO_ENVIRONMENT);
    EXPECT_EQ(envClearTrailer(0), ENV_NO_ENVIRONMENT);
    EXPECT_EQ(envSetVariable(0, "A", "1"), ENVSET_NO_ENVIRONMENT);
    EXPECT_EQ(envMatchName(0, name), ENV_MATCH_NO_ENVIRONMENT);
    EXPECT_EQ(envForEach(0, [](void*, uint16_t, uint16_t) -> uint16_t { return 0; }, nullptr),
              0xFFFF);
    EXPECT_EQ(getEnvVariable("PATH"), nullptr);
    std::string reports = recordReports([] { EXPECT_EQ(setEnvVariable("A", "1"), 10); });
    EXPECT_EQ(reports, "missing;");
}

TEST_F(EnvironmentTest, EditsMoveTheRestOfTheBlock) {
    struct Case {
        const char* name;
        uint16_t (*edit)(uint16_t segment);
        uint16_t result;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"append goes last", [](uint16_t s) { return envAppendEntry(s, "NEW", "v"); }, ENV_OK,
         {"A=1", "B=2", "NEW=v"}},
        {"insert at an offset", [](uint16_t s) { return envInsertEntry(s, 4, "X", "9"); }, ENV_OK,
         {"A=1", "X=9", "B=2"}},
        {"insert without a value does nothing",
         [](uint16_t s) { return envInsertEntry(s, 0, "X", nullptr); }, ENV_OK, {"A=1", "B=2"}},
        {"insert without a name", [](uint16_t s) { return envInsertEntry(s, 0, nullptr, "1"); },
         ENV_NAME_MISSING, {"A=1", "B=2"}},
        {"replace with a name", [](uint16_t s) { return envReplaceEntry(s, 0, "a", "long"); },
         ENV_OK, {"a=long", "B=2"}},
        {"replace keeping the name", [](uint16_t s) { return envReplaceEntry(s, 0, nullptr, ""); },
         ENV_OK, {"A=", "B=2"}},
        {"replace without a value deletes",
         [](uint16_t s) { return envReplaceEntry(s, 0, "A", nullptr); }, ENV_OK, {"B=2"}},
        {"delete the last", [](uint16_t s) { return envDeleteEntry(s, 4); }, ENV_OK, {"A=1"}},
        {"set adds", [](uint16_t s) { return envSetVariable(s, "C", "3"); }, ENVSET_ADDED,
         {"A=1", "B=2", "C=3"}},
        {"set replaces", [](uint16_t s) { return envSetVariable(s, "A", "11"); },
         ENVSET_REPLACED, {"A=11", "B=2"}},
        {"set deletes", [](uint16_t s) { return envSetVariable(s, "A", nullptr); },
         ENVSET_REPLACED, {"B=2"}},
        {"set deletes an absent one", [](uint16_t s) { return envSetVariable(s, "Z", nullptr); },
         ENVSET_ABSENT, {"A=1", "B=2"}},
        {"set looks up with letter case", [](uint16_t s) { return envSetVariable(s, "a", "x"); },
         ENVSET_ADDED, {"A=1", "B=2", "a=x"}},
        {"set without a name", [](uint16_t s) { return envSetVariable(s, nullptr, "x"); },
         ENVSET_NAME_MISSING, {"A=1", "B=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t segment = makeBlock(64, {"A=1", "B=2"}, {"C:\\T.COM"});
        EXPECT_EQ(c.edit(segment), c.result);
        EXPECT_EQ(entriesOf(segment), c.after);
        // The trailer moves with the variables.
        EXPECT_EQ(envTrailerCount(segment, 0), 1);
        char* trailer = farStrDup({segment, envTrailerEnd(segment, 0)});
        EXPECT_STREQ(trailer, "C:\\T.COM");
        heapFree(trailer);
        envFreeBlock(segment);
    }
}

TEST_F(EnvironmentTest, ReplaceOfAnEntryWithoutEquals) {
    uint16_t segment = makeBlock(64, {"JUNK", "A=1"});
    EXPECT_EQ(envFindEntry(segment, "JUNK"), ENV_NOT_FOUND);
    EXPECT_EQ(envReplaceEntry(segment, 0, nullptr, "x"), ENV_NO_EQUALS);
    EXPECT_EQ(entriesOf(segment), (std::vector<std::string>{"JUNK", "A=1"}));
}

TEST_F(EnvironmentTest, TheEdgeOfTheFreeSpace) {
    // 32 bytes: "A=1" NUL, terminator, count word: 7 used, 25 free.
    struct Case {
        const char* name;
        bool replace;      // else a new entry
        int sizeChange;    // bytes the edit adds, relative to the free bytes
        uint16_t result;
    };
    const Case cases[] = {
        {"a new entry of exactly the free bytes fits", false, 0, ENV_OK},
        {"a new entry one byte larger does not", false, 1, ENV_NO_ROOM},
        {"growth of exactly the free bytes fails", true, 0, ENV_NO_ROOM},
        {"growth one below the free bytes fits", true, -1, ENV_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t segment = makeBlock(32, {"A=1"});
        uint16_t free = envBytesFree(segment);
        ASSERT_EQ(free, 25);
        std::string before = image(segment, 32);
        uint16_t result;
        if (c.replace) {
            // "A=1" grows by the value's extra length.
            std::string value(size_t(1 + free + c.sizeChange), 'v');
            result = envReplaceEntry(segment, 0, "A", value.c_str());
        } else {
            // name "N", '=', value, NUL: 3 + value length.
            std::string value(size_t(free + c.sizeChange - 3), 'v');
            result = envInsertEntry(segment, 4, "N", value.c_str());
        }
        EXPECT_EQ(result, c.result);
        if (result != ENV_OK) {
            EXPECT_EQ(image(segment, 32), before);   // untouched
        } else {
            EXPECT_EQ(envBytesUsed(segment), 32 - (c.replace ? 1 : 0));
        }
        envFreeBlock(segment);
    }
}

TEST_F(EnvironmentTest, MatchNameFlagsAndCaseRewrite) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        const char* asked;
        uint16_t result;
        const char* nameAfter;
    };
    const Case cases[] = {
        {"exact", {"PATH=1"}, "PATH", ENV_MATCH_EXACT, "PATH"},
        {"stored case is copied over the name", {"Path=1"}, "PATH", ENV_MATCH_CASELESS, "Path"},
        {"the first caseless entry wins", {"pAth=1", "Path=2"}, "PATH",
         ENV_MATCH_CASELESS | ENV_MATCH_CASE_DUPLICATE, "pAth"},
        {"exact beats caseless", {"Path=1", "PATH=2"}, "PATH",
         ENV_MATCH_EXACT | ENV_MATCH_CASELESS, "PATH"},
        {"two identical entries", {"PATH=1", "PATH=2"}, "PATH",
         ENV_MATCH_EXACT | ENV_MATCH_DUPLICATE, "PATH"},
        {"not found", {"A=1"}, "B", ENV_MATCH_NOT_FOUND, "B"},
        {"a longer name is another variable", {"PATHS=1"}, "PATH", ENV_MATCH_NOT_FOUND, "PATH"},
        {"entries without = never match", {"PATH"}, "PATH", ENV_MATCH_NOT_FOUND, "PATH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t segment = makeBlock(128, c.entries);
        char name[16];
        std::strcpy(name, c.asked);
        EXPECT_EQ(envMatchName(segment, name), c.result);
        EXPECT_STREQ(name, c.nameAfter);
        envFreeBlock(segment);
    }
    EXPECT_EQ(envMatchName(0, nullptr), ENV_MATCH_NAME_MISSING);
}

TEST_F(EnvironmentTest, LookupsIgnoreCaseAndIdenticalTwinsHide) {
    struct Case {
        std::vector<std::string> entries;
        const char* asked;
        const char* value;   // nullptr: none
    };
    const Case cases[] = {
        {{"Path=C:\\"}, "path", "C:\\"},
        {{"path=a", "PATH=b"}, "PATH", "b"},
        {{"path=a", "Path=b"}, "PATH", "a"},
        {{"PATH=a", "PATH=b"}, "PATH", nullptr},
        {{"PATH=a", "PATH=b"}, "path", "a"},   // caseless twins: the first
        {{"A="}, "a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        makeCurrent(makeBlock(128, c.entries));
        char asked[16];
        std::strcpy(asked, c.asked);
        const char* value = getEnvVariable(asked);
        EXPECT_STREQ(asked, c.asked);   // the caller's text stays as it is
        if (c.value) {
            EXPECT_STREQ(value, c.value);
        } else {
            EXPECT_EQ(value, nullptr);
        }
    }
}

TEST_F(EnvironmentTest, ThreeLookupResultsStayValidAndOlderOnesAreFreed) {
    makeCurrent(makeBlock(128, {"A=first", "B=second", "C=third"}));
    const char* a = getEnvVariable("A");
    const char* b = getEnvVariable("B");
    const char* c = getEnvVariable("C");
    EXPECT_STREQ(a, "first");
    EXPECT_STREQ(b, "second");
    EXPECT_STREQ(c, "third");
    size_t freeAfterThree = heapFreeBytes();
    for (int i = 0; i < 20; ++i) getEnvVariable(i % 2 ? "A" : "C");
    // A leak would cost a block per lookup; only fragmentation may differ.
    EXPECT_LE(int(freeAfterThree) - int(heapFreeBytes()), 64);
    EXPECT_EQ(getEnvVariable("MISSING"), nullptr);
    EXPECT_EQ(heapVerify(), 0);
}

TEST_F(EnvironmentTest, ForEachStopsOnAnswerAndAfterTheLastEntryIsRemoved) {
    uint16_t segment = makeBlock(64, {"A=1", "B=2", "C=3"});
    int calls = 0;
    EXPECT_EQ(envForEach(segment, [](void* count, uint16_t, uint16_t) -> uint16_t {
        return ++*static_cast<int*>(count) == 2 ? 7 : 0;
    }, &calls), 7);
    EXPECT_EQ(calls, 2);
    // A callback that deletes the entry it is given: the walk goes on behind the entry that
    // moved into its place, and ends when the one removed was the last.
    uint16_t four = makeBlock(64, {"A=1", "B=2", "C=3", "D=4"});
    EXPECT_EQ(envForEach(four, [](void*, uint16_t s, uint16_t offset) -> uint16_t {
        envDeleteEntry(s, offset);
        return 0;
    }, nullptr), 0);
    EXPECT_EQ(entriesOf(four), (std::vector<std::string>{"B=2", "D=4"}));
    uint16_t three = makeBlock(64, {"A=1", "B=2", "C=3"});
    envForEach(three, [](void*, uint16_t s, uint16_t offset) -> uint16_t {
        envDeleteEntry(s, offset);
        return 0;
    }, nullptr);
    EXPECT_EQ(entriesOf(three), (std::vector<std::string>{"B=2"}));
}

TEST_F(EnvironmentTest, ClearTrailerNeedsRoomForTheCountWord) {
    uint16_t segment = envAllocateBlock(16);
    std::string fill(13, 'x');
    farFromNear({segment, 0}, fill.c_str(), 14);   // 13 characters and a NUL, then the terminator
    kernel::writeByte(segment, 14, 0);
    kernel::writeByte(segment, 15, 0x55);
    EXPECT_EQ(envClearTrailer(segment), ENV_NO_ROOM);   // count word at 15: 15 + 2 >= 16
    EXPECT_EQ(kernel::readByte(segment, 15), 0x55);
}

TEST_F(EnvironmentTest, CopyBlockFlags) {
    uint16_t source = makeBlock(160, {"A=1", "B=2"});
    uint16_t used = envBytesUsed(source);
    struct Case {
        const char* name;
        uint16_t flags;
        uint32_t third;
        uint16_t expectedBytes;   // 0: the call fails
    };
    const Case cases[] = {
        {"allocate the size given", ENVCOPY_ALLOCATE | ENVCOPY_CONTENTS, 100, 112},
        {"size of the bytes used", ENVCOPY_ALLOCATE | ENVCOPY_SIZE_USED | ENVCOPY_CONTENTS, 999, 16},
        {"bytes used plus the size", ENVCOPY_ALLOCATE | ENVCOPY_ADD_USED | ENVCOPY_CONTENTS, 256,
         uint16_t((used + 256 + 15) / 16 * 16)},
        {"sum past 65535", ENVCOPY_ALLOCATE | ENVCOPY_ADD_USED, 65535, 0},
        {"size used is tested first", ENVCOPY_ALLOCATE | ENVCOPY_SIZE_USED | ENVCOPY_ADD_USED, 65535, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t target = envCopyBlock(source, c.flags, c.third);
        if (!c.expectedBytes) {
            EXPECT_EQ(target, 0);
            continue;
        }
        ASSERT_NE(target, 0);
        EXPECT_EQ(dosBlockBytes(target), c.expectedBytes);
        if (c.flags & ENVCOPY_CONTENTS) {
            EXPECT_EQ(entriesOf(target), entriesOf(source));
        }
        envFreeBlock(target);
    }
    EXPECT_EQ(envCopyBlock(source, ENVCOPY_CONTENTS, source), 0);   // onto itself

    uint16_t existing = makeBlock(64, {"OLD=1"});
    EXPECT_EQ(envCopyBlock(source, ENVCOPY_CLEAR_TARGET, existing), existing);
    EXPECT_EQ(envVariablesLength(existing), 0);
    EXPECT_EQ(envBytesUsed(existing), 3);
}

TEST_F(EnvironmentTest, MovingTheCurrentEnvironmentRepointsThePsp) {
    uint16_t source = makeBlock(64, {"A=1"});
    makeCurrent(source);
    uint16_t moved = envCopyBlock(0, ENVCOPY_ALLOCATE | ENVCOPY_CONTENTS | ENVCOPY_FREE_SOURCE, 128);
    ASSERT_NE(moved, 0);
    EXPECT_NE(moved, source);
    EXPECT_EQ(currentEnvironment(), moved);
    EXPECT_EQ(mcbOwner(uint16_t(source - 1)), kernel::OWNER_FREE);
    EXPECT_EQ(entriesOf(0), (std::vector<std::string>{"A=1"}));

    // Not the current one: the PSP keeps its word.
    uint16_t other = makeBlock(64, {"B=2"});
    uint16_t copy = envCopyBlock(other, ENVCOPY_ALLOCATE | ENVCOPY_CONTENTS | ENVCOPY_FREE_SOURCE, 64);
    EXPECT_NE(copy, 0);
    EXPECT_EQ(currentEnvironment(), moved);
}

TEST_F(EnvironmentTest, GrowingAFullEnvironment) {
    struct Case {
        const char* name;
        uint16_t policy;
        bool moves;
    };
    const Case cases[] = {
        {"stays and fails without relocation", 0, false},
        {"moves with relocation", ENV_RELOCATE_ON_GROW, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dosLibrary.environmentPolicy = uint16_t(c.policy | ENV_FIT_FIRST);
        uint16_t segment = makeBlock(32, {"A=1"});
        uint16_t blocker = allocateDosMemory(1, 0);   // first fit: right behind it
        ASSERT_EQ(blocker, segment + 3);
        makeCurrent(segment);
        uint16_t result = envSetSize(0, 200);
        if (c.moves) {
            ASSERT_NE(result, 0);
            EXPECT_NE(result, segment);
            EXPECT_EQ(currentEnvironment(), result);
            EXPECT_EQ(dosBlockBytes(result), 208);
            EXPECT_EQ(mcbOwner(uint16_t(segment - 1)), kernel::OWNER_FREE);
            EXPECT_EQ(entriesOf(0), (std::vector<std::string>{"A=1"}));
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(currentEnvironment(), segment);
            EXPECT_EQ(dosBlockBytes(segment), 32);
        }
        releaseDosBlock(blocker);
    }
}

TEST_F(EnvironmentTest, SetSizeGrowsInPlaceAndShrinksNoFurtherThanTheUsedBytes) {
    struct Case {
        const char* name;
        uint16_t policy;
        uint32_t bytes;
        uint16_t blockBytes;
    };
    const Case cases[] = {
        {"grows in place", 0, 100, 112},
        {"same size", 0, 64, 64},
        {"shrinks to the bytes used", 0, 1, 32},   // "AAAA...=1" uses 24 bytes
        {"truncation allowed", ENV_ALLOW_TRUNCATE, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dosLibrary.environmentPolicy = uint16_t(c.policy | ENV_FIT_FIRST);   // free space behind it
        uint16_t segment = makeBlock(64, {"AAAAAAAAAAAAAAAAAA=1"});
        makeCurrent(segment);
        EXPECT_EQ(envSetSize(0, c.bytes), segment);
        EXPECT_EQ(dosBlockBytes(segment), c.blockBytes);
    }
}

TEST_F(EnvironmentTest, ResizeByDeltas) {
    uint16_t segment = makeBlock(64, {"A=1"});
    makeCurrent(segment);
    EXPECT_EQ(envResizeBy(0, 0), 64);
    EXPECT_EQ(envResizeBy(0, 32), segment);
    EXPECT_EQ(dosBlockBytes(segment), 96);
    EXPECT_EQ(envResizeBy(0, -96), 0);   // frees the environment
    EXPECT_EQ(currentEnvironment(), 0);
    EXPECT_EQ(mcbOwner(uint16_t(segment - 1)), kernel::OWNER_FREE);
    EXPECT_NE(envSetSize(0, 50), 0);     // no environment: a new one
    EXPECT_EQ(dosBlockBytes(currentEnvironment()), 64);
    EXPECT_EQ(envBytesUsed(0), 3);
}

TEST_F(EnvironmentTest, AllocationFollowsThePolicysFit) {
    dosLibrary.environmentPolicy = ENV_FIT_FIRST;
    uint16_t first = envAllocateBlock(16);
    dosLibrary.environmentPolicy = ENV_FIT_LAST;
    uint16_t last = envAllocateBlock(16);
    EXPECT_LT(first, last);
    EXPECT_GT(last, 0x9000);
    EXPECT_EQ(getAllocationStrategy() & 0x0F, 0);
}

TEST_F(EnvironmentTest, ShellLevelSetting) {
    makeCurrent(makeBlock(64, {"A=2"}));
    struct Step {
        const char* name;
        bool keepCase;
        const char* variable;
        const char* value;
        int result;
        std::vector<std::string> after;
    };
    const Step steps[] = {
        {"takes the stored case", false, "a", "1", 0, {"A=1"}},
        {"keeps the typed case", true, "a", "1", 0, {"A=1", "a=1"}},
        {"a new name is upper-cased", false, "new", "x", 0, {"A=1", "a=1", "NEW=x"}},
        {"the exact entry wins over a caseless one", false, "a", "3", 0, {"A=1", "a=3", "NEW=x"}},
        {"empty value deletes", false, "NEW", "", 0, {"A=1", "a=3"}},
        {"deleting an absent one succeeds", false, "GONE", "", 0, {"A=1", "a=3"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        char name[16];
        std::strcpy(name, step.variable);
        int result;
        if (step.value && !*step.value) {
            result = setOrDeleteEnvVariable(name, step.value);
        } else {
            result = setEnvVariableCased(step.keepCase, name, step.value);
        }
        EXPECT_EQ(result, step.result);
        EXPECT_EQ(entriesOf(0), step.after);
    }
}

TEST_F(EnvironmentTest, FullEnvironmentReportsUnlessInitialising) {
    makeCurrent(makeBlock(16, {"A=1"}));
    std::string loud = recordReports([] { EXPECT_EQ(setEnvVariable("LONGNAME", "value"), 4); });
    EXPECT_EQ(loud, "full LONGNAME;");
    dosLibrary.shellInitialising = true;
    std::string quiet = recordReports([] { EXPECT_EQ(setEnvVariable("LONGNAME", "value"), 4); });
    EXPECT_EQ(quiet, "");
    EXPECT_EQ(entriesOf(0), (std::vector<std::string>{"A=1"}));
}

TEST_F(EnvironmentTest, SplitSetArgument) {
    struct Case {
        const char* text;
        int result;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"A=1", 2, "A", "1"},
        {"A=", 2, "A", ""},
        {"A==b", 2, "A", "=b"},
        {" A =1", 2, " A ", "1"},
        {"=1", 1, "=1", nullptr},
        {"A", 1, "A", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[16];
        std::strcpy(text, c.text);
        char* value = nullptr;
        EXPECT_EQ(splitSetArgument(text, &value), c.result);
        EXPECT_STREQ(text, c.name);
        if (c.value) {
            EXPECT_STREQ(value, c.value);
        } else {
            EXPECT_EQ(value, nullptr);
        }
    }
}

TEST_F(EnvironmentTest, ListingShowsEntriesFromThePrintableOnes) {
    makeCurrent(makeBlock(128, {"PATH=C:\\", " BLANK=1", "\x01" "CTRL=2", "a=3", "NOEQUALS"}));
    char empty[] = "";
    char* value = nullptr;
    std::string listing = captureHandle(1, [&] { EXPECT_EQ(splitSetArgument(empty, &value), 0); });
    EXPECT_EQ(listing, "PATH=C:\\\r\na=3\r\nNOEQUALS\r\n");
}

TEST_F(EnvironmentTest, StartUpDropsAForeignEnvironment) {
    uint16_t real = makeBlock(64, {"A=1"});
    makeCurrent(real);
    envDropForeignEnvironment();
    EXPECT_EQ(currentEnvironment(), real);
    makeCurrent(uint16_t(real + 1));   // inside a block, not one of the chain
    envDropForeignEnvironment();
    EXPECT_EQ(currentEnvironment(), 0);
}

TEST_F(EnvironmentTest, StartUpReadsTheTrailerAndSizesTheEnvironment) {
    struct Case {
        const char* name;
        uint32_t blockBytes;
        uint32_t requested;
        uint32_t expectedBytes;
        bool moved;
    };
    // The block holds 150 bytes used: 200 bytes leaves 50 free.
    const Case cases[] = {
        {"fewer than 256 free: moved to used + 256", 200, 0, (150 + 256 + 15) / 16 * 16, true},
        {"/E:16 is ignored", 200, 16, (150 + 256 + 15) / 16 * 16, true},
        {"/E:32767 is ignored", 200, 32767, (150 + 256 + 15) / 16 * 16, true},
        {"enough free stays", 512, 0, 512, false},
        {"/E:1024 sets the size", 512, 1024, 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dosLibrary.environmentPolicy = ENV_FIT_FIRST;   // conventional memory with room behind it
        // "V=" value NUL, terminator, count word, "C:\SHELL.COM" NUL: value + 19 bytes.
        std::string value(150 - 19, 'v');
        uint16_t segment = makeBlock(c.blockBytes, {"V=" + value}, {"C:\\SHELL.COM"});
        ASSERT_EQ(envBytesUsed(segment), 150);
        makeCurrent(segment);
        char* path = envTrailerPath();
        EXPECT_STREQ(path, "C:\\SHELL.COM");
        heapFree(path);
        envPrepareAtStartup(c.requested);
        EXPECT_EQ(dosLibrary.environmentPolicy, ENV_FIT_FIRST | ENV_STARTUP_POLICY);
        EXPECT_EQ(currentEnvironment() != segment, c.moved);
        EXPECT_EQ(dosBlockBytes(currentEnvironment()), c.expectedBytes);
        EXPECT_EQ(entriesOf(0), (std::vector<std::string>{"V=" + value}));
        envFreeBlock(currentEnvironment());
    }
}

TEST_F(EnvironmentTest, StartUpWithoutAnEnvironmentMakesOne) {
    makeCurrent(0);
    envPrepareAtStartup(0);
    EXPECT_NE(currentEnvironment(), 0);
    EXPECT_GE(envBytesFree(currentEnvironment()), 256);
}

TEST_F(EnvironmentTest, ComspecGrowsAFullEnvironmentOnce) {
    dosLibrary.shellInitialising = true;
    dosLibrary.environmentPolicy = ENV_FIT_FIRST;
    uint16_t segment = makeBlock(16, {"A=1"});
    makeCurrent(segment);
    EXPECT_EQ(envStoreComspec("Z:\\COMMAND.COM"), 0);
    char* value = envGetValueCopy(0, "COMSPEC");
    EXPECT_STREQ(value, "Z:\\COMMAND.COM");
    heapFree(value);
}

}  // namespace

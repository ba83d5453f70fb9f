// LOADHIGH and LOADFIX: the regions found in the chain, the /L list, which free blocks get
// blocked for each choice, the low-memory fill, and that the strategy and the upper-memory
// link come back after every ending of the commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_machine.h"
#include "commands/memory_regions.h"
#include "dos/dos_memory.h"
#include "shell/commands.h"

namespace {

constexpr uint16_t REGION1_HEADER = 0xC7FF;   // upper memory C800h-D7FEh
constexpr uint16_t REGION1_END = 0xD7FE;
constexpr uint16_t REGION2_HEADER = 0xDFFF;   // upper memory E000h-EFFFh
constexpr uint16_t REGION2_END = 0xEFFF;
constexpr uint16_t CONVENTIONAL_END = 0x9FFE;

struct Block {
    uint16_t header, size;
    bool operator==(const Block&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Block& b) {
    return out << std::hex << b.header << "+" << b.size;
}

uint16_t collectFree(void* argument, uint16_t header) {
    if (mcbOwner(header) == 0 && mcbParagraphs(header) > 0)
        static_cast<std::vector<Block>*>(argument)->push_back({header, mcbParagraphs(header)});
    return 0;
}

// The free blocks of the whole chain, upper memory included, with neighbours joined the way
// DOS joins them when it searches.
std::vector<Block> freeBlocks() {
    uint16_t strategy = getAllocationStrategy();
    setAllocationStrategy(0);
    uint16_t link = getUpperMemoryLink();
    setUpperMemoryLink(1);
    allocateDosMemory(0xFFFF, ALLOC_KEEP_STRATEGY);
    setUpperMemoryLink(link);
    setAllocationStrategy(strategy);
    std::vector<Block> blocks;
    walkMemoryChain(0, collectFree, &blocks);
    return blocks;
}

std::vector<Block> freeBetween(const std::vector<Block>& blocks, uint16_t from, uint16_t to) {
    std::vector<Block> out;
    for (const Block& b : blocks)
        if (b.header >= from && b.header <= to) out.push_back(b);
    return out;
}

class LoadHigh : public CatalogueMachine {
protected:
    LoadState state;
    uint16_t regionBuffer[LOAD_BUFFER_BYTES / 2] = {};
    uint16_t blockedBuffer[BLOCK_LIST_CAPACITY] = {};

    void SetUp() override {
        CatalogueMachine::SetUp();
        // The catalogue takes its DOS block at the first message; load it now, so that the
        // free blocks compared before and after a command do not differ by it.
        heapFree(fetchMessage(MSG_INVALID_SWITCH));
        state.regions = reinterpret_cast<MemoryRegion*>(regionBuffer);
        state.blocked.segments = blockedBuffer;
    }

    // Upper-memory blocks in first-fit order, for fragmenting a region.
    uint16_t takeUpper(uint16_t paragraphs) {
        uint16_t segment = allocateDosMemory(paragraphs, ALLOC_UPPER_ONLY);
        EXPECT_NE(segment, 0);
        return segment;
    }
};

TEST_F(LoadHigh, RegionsAreConventionalMemoryAndTheTwoUpperRegions) {
    setUpperMemoryLink(0);
    ASSERT_EQ(findMemoryRegions(state), LOAD_DONE);
    ASSERT_EQ(state.regionCount, 3);
    const MemoryRegion expected[] = {
        {firstMemoryBlock(), CONVENTIONAL_END, NO_MINIMUM, 1},
        {REGION1_HEADER, REGION1_END, NO_MINIMUM, 1},
        {REGION2_HEADER, REGION2_END, NO_MINIMUM, 1},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(state.regions[i].start, expected[i].start) << i;
        EXPECT_EQ(state.regions[i].end, expected[i].end) << i;
        EXPECT_EQ(state.regions[i].minimumSize, NO_MINIMUM) << i;
        EXPECT_EQ(state.regions[i].enabled, 1) << i;
    }
    EXPECT_EQ(getUpperMemoryLink(), 1);
}

TEST_F(LoadHigh, UsedBlocksInsideARegionDoNotSplitIt) {
    takeUpper(0x100);
    takeUpper(0x10);
    ASSERT_EQ(findMemoryRegions(state), LOAD_DONE);
    ASSERT_EQ(state.regionCount, 3);
    EXPECT_EQ(state.regions[1].start, REGION1_HEADER);
    EXPECT_EQ(state.regions[1].end, REGION1_END);
}

TEST_F(LoadHigh, ABrokenChainIsReported) {
    uint16_t segment = allocateDosMemory(0x10, 0);
    ASSERT_NE(segment, 0);
    kernel::writeByte(uint16_t(segment - 1), 0, 'X');
    EXPECT_EQ(findMemoryRegions(state), LOAD_CHAIN_UNEXPECTED);
    kernel::writeByte(uint16_t(segment - 1), 0, 'M');
}

TEST_F(LoadHigh, RegionListsChooseRegionsAndMinimums) {
    struct Case {
        const char* text;
        bool accepted;
        uint16_t enabled[3];
        uint16_t minimum[3];
        uint16_t upperFirst;
        const char* messages;
    } cases[] = {
        {"1", true, {1, 1, 0}, {NO_MINIMUM, NO_MINIMUM, NO_MINIMUM}, 1, ""},
        {"2", true, {1, 0, 1}, {NO_MINIMUM, NO_MINIMUM, NO_MINIMUM}, 1, ""},
        {"0;2", true, {1, 0, 1}, {NO_MINIMUM, NO_MINIMUM, NO_MINIMUM}, 0, ""},
        {"2;0", true, {1, 0, 1}, {NO_MINIMUM, NO_MINIMUM, NO_MINIMUM}, 1, ""},
        {"1,4000", true, {1, 1, 0}, {NO_MINIMUM, 250, NO_MINIMUM}, 1, ""},
        {"1,4001;2,-1", true, {1, 1, 1}, {NO_MINIMUM, 251, NO_MINIMUM}, 1, ""},
        {"+1,16", true, {1, 1, 0}, {NO_MINIMUM, 1, NO_MINIMUM}, 1, ""},
        {"1,0", true, {1, 1, 0}, {NO_MINIMUM, 0, NO_MINIMUM}, 1, ""},
        {"9", true, {1, 0, 0}, {NO_MINIMUM, NO_MINIMUM, NO_MINIMUM}, 1,
         "Illegal memory region 9 - ignored.\r\n"},
        {"-1;3;1", true, {1, 1, 0}, {NO_MINIMUM, NO_MINIMUM, NO_MINIMUM}, 1,
         "Illegal memory region -1 - ignored.\r\nIllegal memory region 3 - ignored.\r\n"},
        // An ignored region does not count as the first one, so region 0 after it still
        // means conventional memory first.
        {"7;0", true, {1, 0, 0}, {NO_MINIMUM, NO_MINIMUM, NO_MINIMUM}, 0,
         "Illegal memory region 7 - ignored.\r\n"},
        {"1x", false, {}, {}, 1, ""},
        {"1,", false, {}, {}, 1, ""},
        {"1;", false, {}, {}, 1, ""},
        {"", false, {}, {}, 1, ""},
        {"1:2", false, {}, {}, 1, ""},
    };
    for (const Case& c : cases) {
        state = LoadState{};
        state.regions = reinterpret_cast<MemoryRegion*>(regionBuffer);
        state.blocked.segments = blockedBuffer;
        ASSERT_EQ(findMemoryRegions(state), LOAD_DONE);
        bool accepted = true;
        std::string messages = captureHandle(2, [&] { accepted = applyRegionList(state, c.text); });
        EXPECT_EQ(accepted, c.accepted) << c.text;
        EXPECT_EQ(messages, c.messages) << c.text;
        if (!c.accepted) continue;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(state.regions[i].enabled, c.enabled[i]) << c.text << " region " << i;
            EXPECT_EQ(state.regions[i].minimumSize, c.minimum[i]) << c.text << " region " << i;
        }
        EXPECT_EQ(state.upperFirst, c.upperFirst) << c.text;
    }
}

// Runs the blocking for /L text (nullptr: none) and /S, and returns what stays free while
// the program would load; the blocks are released again afterwards.
struct BlockingResult {
    std::vector<Block> free;
    uint16_t strategy;
    uint16_t status;
};

class Blocking : public LoadHigh {
protected:
    BlockingResult block(const char* regions, bool single) {
        state = LoadState{};
        state.regions = reinterpret_cast<MemoryRegion*>(regionBuffer);
        state.blocked.segments = blockedBuffer;
        state.singleBlock = single;
        EXPECT_EQ(findMemoryRegions(state), LOAD_DONE);
        if (regions) captureHandle(2, [&] { EXPECT_TRUE(applyRegionList(state, regions)); });
        BlockingResult result;
        result.status = blockByRegions(state);
        result.strategy = getAllocationStrategy();
        std::vector<Block> blocks;
        walkMemoryChain(0, collectFree, &blocks);
        result.free = blocks;
        releaseBlocks(state.blocked);
        setAllocationStrategy(0);
        return result;
    }
};

TEST_F(Blocking, WithoutAListEveryFreeBlockStaysFreeAndUpperMemoryComesFirst) {
    std::vector<Block> before = freeBlocks();
    BlockingResult r = block(nullptr, false);
    EXPECT_EQ(r.status, LOAD_DONE);
    EXPECT_EQ(r.free, before);
    EXPECT_EQ(r.strategy, 0x80);
    EXPECT_EQ(state.blocked.count, 0);
}

TEST_F(Blocking, OnlyTheChosenRegionsKeepTheirFreeBlocks) {
    std::vector<Block> before = freeBlocks();
    struct Case {
        const char* list;
        bool conventional, region1, region2;
        uint16_t strategy;
    } cases[] = {
        {"1", true, true, false, 0x80},
        {"2", true, false, true, 0x80},
        {"0;2", true, false, true, 0x00},
        {"1;2", true, true, true, 0x80},
        {"9", true, false, false, 0x80},
    };
    for (const Case& c : cases) {
        BlockingResult r = block(c.list, false);
        EXPECT_EQ(r.status, LOAD_DONE) << c.list;
        EXPECT_EQ(r.strategy, c.strategy) << c.list;
        auto expect = [&](bool stays, uint16_t from, uint16_t to, const char* where) {
            std::vector<Block> wanted = stays ? freeBetween(before, from, to) : std::vector<Block>{};
            EXPECT_EQ(freeBetween(r.free, from, to), wanted) << c.list << ": " << where;
        };
        expect(c.conventional, 0, CONVENTIONAL_END, "conventional");
        expect(c.region1, REGION1_HEADER, REGION1_END, "region 1");
        expect(c.region2, REGION2_HEADER, REGION2_END, "region 2");
        // Everything blocked comes back.
        EXPECT_EQ(freeBlocks(), before) << c.list;
    }
}

// Region 1 as three free fragments: 100h paragraphs, 300h and the rest, with small used
// blocks between them.
class Fragments : public Blocking {
protected:
    uint16_t first = 0, second = 0, rest = 0, restSize = 0;
    void SetUp() override {
        Blocking::SetUp();
        uint16_t a = takeUpper(0x100);
        takeUpper(0x10);
        uint16_t c = takeUpper(0x300);
        takeUpper(0x10);
        releaseDosBlock(a);
        releaseDosBlock(c);
        first = uint16_t(a - 1);
        second = uint16_t(c - 1);
        rest = uint16_t(c + 0x300 + 0x11);
        restSize = uint16_t(REGION1_END - rest);
    }
    std::vector<Block> region1(const BlockingResult& r) {
        return freeBetween(r.free, REGION1_HEADER, REGION1_END);
    }
};

TEST_F(Fragments, AMinimumBlocksTheSmallerBlocksBeforeTheFirstThatIsLargeEnough) {
    ASSERT_EQ(freeBetween(freeBlocks(), REGION1_HEADER, REGION1_END),
              (std::vector<Block>{{first, 0x100}, {second, 0x300}, {rest, restSize}}));
    struct Case {
        const char* list;
        bool single;
        std::vector<Block> free;
    } cases[] = {
        // 100h paragraphs and up: the first fragment will do, so all stay free.
        {"1,4096", false, {{first, 0x100}, {second, 0x300}, {rest, restSize}}},
        // 200h: the first is too small, but once the second is offered it is given back.
        {"1,8192", false, {{first, 0x100}, {second, 0x300}, {rest, restSize}}},
        // More than any fragment: the whole region is blocked.
        {"1,65520", false, {}},
        // /S: only the first fragment large enough, cut to the minimum; the rest is blocked.
        {"1,8192", true, {{second, 0x200}}},
        {"1,4000", true, {{first, 250}}},
        {"1,16384", true, {{rest, 0x400}}},
        {"1,65520", true, {}},
    };
    std::vector<Block> before = freeBlocks();
    for (const Case& c : cases) {
        BlockingResult r = block(c.list, c.single);
        EXPECT_EQ(r.status, LOAD_DONE) << c.list;
        EXPECT_EQ(region1(r), c.free) << c.list << (c.single ? " /S" : "");
        EXPECT_EQ(freeBlocks(), before) << c.list;
    }
}

TEST_F(LoadHigh, LoadFixLeavesNoFreePlaceBelowTheLowLine) {
    // A hole low in memory in front of a used block: it is taken whole as one block, and the
    // free memory behind the used block up to the line as another.
    uint16_t hole = allocateDosMemory(0x300, 0);
    uint16_t keep = allocateDosMemory(0x10, 0);
    ASSERT_NE(hole, 0);
    ASSERT_NE(keep, 0);
    releaseDosBlock(hole);
    std::vector<Block> before = freeBlocks();

    ASSERT_EQ(fillLowMemory(state), LOAD_DONE);
    EXPECT_EQ(state.blocked.count, 2);
    uint16_t probe = allocateDosMemory(1, 0);
    EXPECT_GE(probe, 0x1000);
    releaseDosBlock(probe);
    releaseBlocks(state.blocked);
    EXPECT_EQ(freeBlocks(), before);
}

TEST_F(LoadHigh, LoadFixBlocksNothingWhenFreeMemoryStartsAboveTheLine) {
    // Take everything below 1000h first.
    std::vector<uint16_t> taken;
    for (;;) {
        uint16_t segment = allocateDosMemory(1, 0);
        ASSERT_NE(segment, 0);
        if (segment >= 0x1000) {
            releaseDosBlock(segment);
            break;
        }
        resizeDosBlock(segment, uint16_t(0x1000 - segment));
        taken.push_back(segment);
    }
    uint16_t strategy = getAllocationStrategy();
    ASSERT_EQ(fillLowMemory(state), LOAD_DONE);
    EXPECT_EQ(state.blocked.count, 0);
    EXPECT_EQ(getAllocationStrategy(), strategy);
}

// The whole commands: whatever ends them, the strategy and the link are as they were.
TEST_F(LoadHigh, StrategyAndLinkComeBackAfterEveryEnding) {
    writeHostFile("prog.txt", "not a program");
    struct Case {
        const char* line;
        bool loadFix;
        uint16_t status;
        const char* errors;
    } cases[] = {
        {" NOPROG", false, LOAD_NOT_FOUND, "File not found.\r\n"},
        {" /L:1x NOPROG", false, LOAD_SYNTAX, "Syntax error.\r\n"},
        {" /S NOPROG", false, LOAD_SYNTAX, "Syntax error.\r\n"},
        {" /L:1", false, LOAD_SYNTAX, "Syntax error.\r\n"},
        {"", false, LOAD_SYNTAX, "Syntax error.\r\n"},
        {" /Q NOPROG", false, LOAD_OPTION_REPORTED, "Invalid switch. - /Q\r\n"},
        {" /L NOPROG", false, LOAD_OPTION_REPORTED, "Option 'L' must have an argument\r\n"},
        {" /L:1 NOPROG", true, LOAD_OPTION_REPORTED, "Invalid switch. - /L\r\n"},
        {" NOPROG", true, LOAD_NOT_FOUND, "File not found.\r\n"},
        {" PROG*.COM", false, LOAD_NOT_FOUND, "File not found.\r\n"},
        {" PROG.TXT", false, LOAD_OPTION_REPORTED, "Bad command or filename - \"PROG.TXT\".\r\n"},
    };
    for (const Case& c : cases) {
        for (uint16_t link : {0, 1}) {
            setUpperMemoryLink(link);
            setAllocationStrategy(0x02);
            std::vector<Block> before = freeBlocks();
            std::string line = c.line;
            uint16_t status = 0;
            std::string errors = captureHandle(2, [&] {
                status = c.loadFix ? commandLoadFix(line.data()) : commandLoadHigh(line.data());
            });
            EXPECT_EQ(status, c.status) << c.line;
            EXPECT_EQ(errors, c.errors) << c.line;
            EXPECT_EQ(getUpperMemoryLink(), link) << c.line;
            EXPECT_EQ(getAllocationStrategy(), 0x02) << c.line;
            EXPECT_EQ(freeBlocks(), before) << c.line;
        }
    }
}

}  // namespace

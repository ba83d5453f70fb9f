// The memory arena: where each strategy places a block, the upper-memory link, freeing and
// resizing, and damaged chains answered with error 7.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernel/dos_errors.h"
#include "kernel/machine.h"
#include "kernel/memory/arena.h"
#include "kernel/memory/dos_data.h"
#include "kernel/process/process.h"

using namespace kernel;

namespace {

constexpr uint16_t PROGRAM = 0x0300;   // the PSP that owns what the tests allocate

// The headers a program sees walking the chain by signatures, from the first block.
std::vector<uint16_t> chainAsWalked() {
    // The step to the next header is size + 1, because the size leaves out the header's own
    // paragraph: a block at 200h with 100h paragraphs leads to 301h. A header is recorded before
    // its signature is looked at, so the list ends with the block that stopped the walk.
    std::vector<uint16_t> headers;
    uint16_t header = firstMemoryControlBlock();
    // The cap ends the walk even when damaged sizes lead back to an earlier header.
    for (int guard = 0; guard < 1000; ++guard) {
        headers.push_back(header);
        MemoryControlBlock block = loadMcb(header);
        if (block.signature != MCB_MEMBER) break;
        header = uint16_t(header + block.size + 1);
    }
    return headers;
}

class ArenaTest : public ::testing::Test {
protected:
    // Runs before each test and is also called by hand in the table loops, which count on it to
    // bring back first fit, the unlinked state and a single free conventional block.
    void SetUp() override {
        std::memset(memory, 0, MEMORY_SIZE);
        initialiseDosData(FIRST_MCB_SEGMENT);
        initialiseArena(FIRST_MCB_SEGMENT);
        setCurrentPsp(PROGRAM);
    }

    uint16_t allocate(uint16_t paragraphs) {
        uint16_t segment = 0, largest = 0;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_EQ(allocateMemory(paragraphs, segment, largest), DOS_OK);
        return segment;
    }

    // Conventional memory with three holes of 200h, 80h and 100h paragraphs (in that order),
    // each followed by a small used block, then the free rest up to 9FFEh.
    void makeHoles() {
        uint16_t holes[3] = {};
        // All six blocks are taken before one is freed: with a hole freed early, first fit would
        // put the next block into it and the addresses would shift. The small used blocks keep the
        // holes from being joined. With the first header at 200h the holes start at 201h, then
        // 201h + 200h + 1 + 10h + 1 = 413h, then 4A5h.
        holes[0] = allocate(0x200);
        allocate(0x10);
        holes[1] = allocate(0x80);
        allocate(0x10);
        holes[2] = allocate(0x100);
        allocate(0x10);
        for (uint16_t hole : holes) ASSERT_EQ(freeMemory(hole), DOS_OK);
    }
};

TEST_F(ArenaTest, BootLayoutIsOneFreeConventionalBlockAndTwoUpperRegions) {
    FarPointer lists = listOfLists();
    // The word just below the list of lists is where DOS programs find the start of the chain.
    EXPECT_EQ(readWord(lists.segment, uint16_t(lists.offset - 2)), FIRST_MCB_SEGMENT);
    MemoryControlBlock first = loadMcb(FIRST_MCB_SEGMENT);
    EXPECT_EQ(first.signature, MCB_LAST);
    EXPECT_EQ(first.owner, OWNER_FREE);
    // Header segment plus size gives a block's last paragraph, here 200h + 9DFEh = 9FFEh.
    EXPECT_EQ(FIRST_MCB_SEGMENT + first.size, 0x9FFE);   // ends right below the SC block
    EXPECT_FALSE(getUpperMemoryLink());
    EXPECT_EQ(getAllocationStrategy(), STRATEGY_FIRST_FIT);
    EXPECT_EQ(checkArena(), DOS_OK);

    MemoryControlBlock head = loadMcb(UPPER_MEMORY_HEAD);
    EXPECT_EQ(head.signature, MCB_MEMBER);
    // The head counts as a used block, so it is not handed out; its size carries a linked walk on
    // to the first upper region.
    EXPECT_EQ(head.owner, OWNER_DOS);
    EXPECT_EQ(std::string(head.name, 2), "SC");
    MemoryControlBlock last = loadMcb(UPPER_REGION2_HEADER);
    EXPECT_EQ(last.signature, MCB_LAST);
    // The data of region 2 starts at E000h, so its header is at DFFFh, and DFFFh + 1000h = EFFFh.
    EXPECT_EQ(UPPER_REGION2_HEADER + last.size, 0xEFFF);   // the ROM area stays outside
}

TEST_F(ArenaTest, TheLinkSwitchesTheLastConventionalBlockBetweenZAndM) {
    uint16_t used = allocate(0x100);
    std::vector<uint16_t> unlinked = chainAsWalked();
    ASSERT_EQ(unlinked.size(), 2u);
    EXPECT_EQ(unlinked[0], used - 1);
    // This is the free rest behind the used block. Its signature decides whether a walk stops here
    // or goes on into the upper blocks.
    uint16_t lastConventional = unlinked[1];
    EXPECT_EQ(loadMcb(lastConventional).signature, MCB_LAST);

    ASSERT_EQ(setUpperMemoryLink(true), DOS_OK);
    EXPECT_TRUE(getUpperMemoryLink());
    EXPECT_EQ(loadMcb(lastConventional).signature, MCB_MEMBER);
    std::vector<uint16_t> linked = chainAsWalked();
    // The gap between the two upper regions has a header of its own, so that the size + 1 step
    // leads from region 1 to region 2.
    std::vector<uint16_t> expected = {uint16_t(used - 1), lastConventional, UPPER_MEMORY_HEAD,
                                      UPPER_REGION1_HEADER, UPPER_GAP_HEADER,
                                      UPPER_REGION2_HEADER};
    EXPECT_EQ(linked, expected);
    // The link state is also kept in bit 0 of a byte in the DOS data, and has to agree with the
    // signature.
    EXPECT_EQ(readByte(DOS_DATA_SEGMENT, LIST_OF_LISTS + LOL_UPPER_MEMORY_LINK) & 1, 1);

    ASSERT_EQ(setUpperMemoryLink(true), DOS_OK);   // linking twice changes nothing
    EXPECT_EQ(chainAsWalked(), expected);
    ASSERT_EQ(setUpperMemoryLink(false), DOS_OK);
    EXPECT_EQ(chainAsWalked(), unlinked);
    EXPECT_FALSE(getUpperMemoryLink());
}

// One request against the arena that makeHoles leaves. The low bits of the strategy choose first
// (0), best (1) or last fit (2); 40h limits the search to upper memory and 80h tries upper memory
// first. Both of these matter only while the link is on.
struct PlacementCase {
    const char* name;
    uint16_t strategy;
    bool linked;
    uint16_t paragraphs;
    uint16_t expectedSegment;   // 0: the allocation fails
    uint16_t expectedLargest;   // on failure
};

// Holes at 201h (200h paragraphs), 413h (80h), 4A5h (100h); the free rest starts at 5B7h and
// ends at 9FFEh. Upper memory: C800h (FFFh paragraphs) and E000h (1000h).
constexpr PlacementCase PLACEMENTS[] = {
    {"first fit takes the first hole", 0x00, false, 0x80, 0x0201, 0},
    {"best fit takes the smallest hole that fits", 0x01, false, 0x80, 0x0413, 0},
    {"best fit skips holes too small", 0x01, false, 0x101, 0x0201, 0},
    {"last fit takes the top of the last block", 0x02, false, 0x80, 0x9F7F, 0},
    {"upper only without the link is conventional", 0x40, false, 0x80, 0x0201, 0},
    {"best fit upper only without the link", 0x41, false, 0x80, 0x0413, 0},
    {"upper first without the link is conventional", 0x80, false, 0x80, 0x0201, 0},
    {"first fit with the link starts low", 0x00, true, 0x80, 0x0201, 0},
    {"last fit with the link ends in upper memory", 0x02, true, 0x80, 0xEF80, 0},
    {"upper only, first fit", 0x40, true, 0x80, 0xC800, 0},
    {"upper only, best fit picks the smaller region", 0x41, true, 0x80, 0xC800, 0},
    {"upper only, best fit for a block only region 2 holds", 0x41, true, 0x1000, 0xE000, 0},
    {"upper only, last fit", 0x42, true, 0x80, 0xEF80, 0},
    {"upper first, first fit", 0x80, true, 0x80, 0xC800, 0},
    {"upper first falls back to conventional", 0x81, true, 0x2000, 0x05B7, 0},
    {"upper only fails beyond the upper blocks", 0x40, true, 0x2000, 0, 0x1000},
    {"too big for anything", 0x00, true, 0xA000, 0, 0x9A48},
    {"too big without the link", 0x00, false, 0xA000, 0, 0x9A48},
};

TEST_F(ArenaTest, EachStrategyPlacesTheBlockWhereDosDoes) {
    for (const PlacementCase& c : PLACEMENTS) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The holes must be made before the link and the strategy are set, since their addresses
        // hold only for first fit in conventional memory.
        makeHoles();
        ASSERT_EQ(setUpperMemoryLink(c.linked), DOS_OK);
        ASSERT_EQ(setAllocationStrategy(c.strategy), DOS_OK);
        // The starting value FFFFh is neither a real result nor 0, so a failed call can be seen to
        // fill in the largest size while leaving the segment alone.
        uint16_t segment = 0xFFFF, largest = 0xFFFF;
        uint16_t error = allocateMemory(c.paragraphs, segment, largest);
        if (c.expectedSegment) {
            ASSERT_EQ(error, DOS_OK);
            // Last fit ends the block on the last free paragraph: 9FFEh - 80h + 1 = 9F7Fh without
            // the link, EFFFh - 80h + 1 = EF80h with it.
            EXPECT_EQ(segment, c.expectedSegment);
            MemoryControlBlock block = loadMcb(uint16_t(segment - 1));
            EXPECT_EQ(block.owner, PROGRAM);
            EXPECT_EQ(block.size, c.paragraphs);
        } else {
            EXPECT_EQ(error, ERROR_NOT_ENOUGH_MEMORY);
            EXPECT_EQ(segment, 0xFFFF);
            // The largest size covers just the blocks the strategy may use. The free rest has its
            // header at 5B6h, so it offers 9FFEh - 5B6h = 9A48h; upper only sees no more than the
            // 1000h of region 2.
            EXPECT_EQ(largest, c.expectedLargest);
        }
        EXPECT_EQ(checkArena(), DOS_OK);
        EXPECT_EQ(getUpperMemoryLink(), c.linked);
    }
}

TEST_F(ArenaTest, LastFitLeavesTheLowPartOfTheBlockFree) {
    ASSERT_EQ(setAllocationStrategy(STRATEGY_LAST_FIT), DOS_OK);
    uint16_t top = allocate(0x100);
    // 9FFEh - 100h + 1 = 9EFFh, with the new header at 9EFEh.
    EXPECT_EQ(top, 0x9EFF);
    MemoryControlBlock rest = loadMcb(FIRST_MCB_SEGMENT);
    EXPECT_EQ(rest.owner, OWNER_FREE);
    // The low part gives up its Z signature because a block now follows it; the new top block
    // takes the Z over.
    EXPECT_EQ(rest.signature, MCB_MEMBER);
    EXPECT_EQ(FIRST_MCB_SEGMENT + rest.size + 1, top - 1);
    EXPECT_EQ(loadMcb(uint16_t(top - 1)).signature, MCB_LAST);
}

TEST_F(ArenaTest, NeighbouringFreeBlocksAreJoinedForAnAllocation) {
    uint16_t a = allocate(0x40);
    uint16_t b = allocate(0x40);
    // This used block keeps the pair apart from the free rest. Without joining, 70h paragraphs
    // would not fit at 201h or 242h and would land at 294h instead of at a.
    allocate(0x10);
    ASSERT_EQ(freeMemory(a), DOS_OK);
    ASSERT_EQ(freeMemory(b), DOS_OK);
    EXPECT_EQ(allocate(0x70), a);   // 40h + 40h + the header between them
}

TEST_F(ArenaTest, StrategyValuesOutsideDosRangeAreRefused) {
    for (uint16_t value : {0x00, 0x01, 0x02, 0x40, 0x41, 0x42, 0x80, 0x81, 0x82}) {
        EXPECT_EQ(setAllocationStrategy(value), DOS_OK) << value;
        EXPECT_EQ(getAllocationStrategy(), value);
    }
    ASSERT_EQ(setAllocationStrategy(0x81), DOS_OK);
    // C0h combines upper only with upper first, and 100h has a valid low byte, so the whole word
    // has to be checked. The 81h set before shows that a refused value does not replace the old
    // one.
    for (uint16_t value : {0x03, 0x43, 0xC0, 0x10, 0x20, 0x100, 0xFFFF}) {
        EXPECT_EQ(setAllocationStrategy(value), ERROR_INVALID_FUNCTION) << value;
        EXPECT_EQ(getAllocationStrategy(), 0x81);
    }
}

TEST_F(ArenaTest, ResizeShrinksGrowsAndRefusesWithoutChange) {
    uint16_t block = allocate(0x100);
    uint16_t next = allocate(0x10);
    uint16_t largest = 0;
    ASSERT_EQ(resizeMemory(block, 0x40, largest), DOS_OK);
    EXPECT_EQ(loadMcb(uint16_t(block - 1)).size, 0x40);
    // Shrinking puts a new header right behind the kept 40h paragraphs. That header costs one
    // paragraph, so 100h - 40h - 1 = BFh are left free.
    MemoryControlBlock gap = loadMcb(uint16_t(block + 0x40));
    EXPECT_EQ(gap.owner, OWNER_FREE);
    EXPECT_EQ(gap.size, 0x100 - 0x40 - 1);

    ASSERT_EQ(resizeMemory(block, 0x100, largest), DOS_OK);   // back into the free gap
    EXPECT_EQ(loadMcb(uint16_t(block - 1)).size, 0x100);
    EXPECT_EQ(loadMcb(uint16_t(next - 1)).owner, PROGRAM);

    // Cleared so that the 100h below must come from the refused call. One paragraph more than the
    // gap can give would run into the next block's header.
    largest = 0;
    EXPECT_EQ(resizeMemory(block, 0x101, largest), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(largest, 0x100);
    EXPECT_EQ(loadMcb(uint16_t(block - 1)).size, 0x100);
    EXPECT_EQ(checkArena(), DOS_OK);
}

TEST_F(ArenaTest, TheLastConventionalBlockCannotGrowIntoUpperMemory) {
    ASSERT_EQ(setUpperMemoryLink(true), DOS_OK);
    uint16_t block = allocate(0x10);
    uint16_t largest = 0;
    // The block may reach up to the paragraph below the head at 9FFFh. Starting at 201h it has
    // room for 9FFFh - 201h = 9DFEh paragraphs.
    uint16_t room = uint16_t(UPPER_MEMORY_HEAD - block);
    EXPECT_EQ(resizeMemory(block, uint16_t(room + 1), largest), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(largest, room);
    ASSERT_EQ(resizeMemory(block, room, largest), DOS_OK);
    // The grown block has swallowed the free rest and is now the last conventional one. It must
    // stay M while linked, and it is the one that unlinking turns into Z.
    EXPECT_EQ(loadMcb(uint16_t(block - 1)).signature, MCB_MEMBER);
    EXPECT_EQ(loadMcb(UPPER_MEMORY_HEAD).owner, OWNER_DOS);
    ASSERT_EQ(setUpperMemoryLink(false), DOS_OK);
    EXPECT_EQ(loadMcb(uint16_t(block - 1)).signature, MCB_LAST);
}

TEST_F(ArenaTest, FreeingWhatIsNoBlockIsRefused) {
    // 5000h lies inside the big free block, where the zeroed memory holds no header at 4FFFh.
    // Segment 0 has no paragraph below it for one.
    EXPECT_EQ(freeMemory(0x5000), ERROR_INVALID_BLOCK);
    EXPECT_EQ(freeMemory(0), ERROR_INVALID_BLOCK);
    uint16_t largest = 0;
    EXPECT_EQ(resizeMemory(0x5000, 1, largest), ERROR_INVALID_BLOCK);
}

TEST_F(ArenaTest, TerminationFreesEveryBlockOfTheProcessUpperMemoryToo) {
    ASSERT_EQ(setUpperMemoryLink(true), DOS_OK);
    uint16_t low = allocate(0x20);
    ASSERT_EQ(setAllocationStrategy(STRATEGY_UPPER_ONLY), DOS_OK);
    uint16_t high = allocate(0x20);
    setCurrentPsp(0x0400);
    // A second owner's block, placed in upper memory because the strategy is still upper only; it
    // must survive the clean-up of the first process.
    uint16_t other = allocate(0x20);
    // With the link off, a plain walk ends at the last conventional block, yet the upper block of
    // the process must be freed as well.
    ASSERT_EQ(setUpperMemoryLink(false), DOS_OK);
    freeBlocksOwnedBy(PROGRAM);
    EXPECT_EQ(loadMcb(uint16_t(low - 1)).owner, OWNER_FREE);
    EXPECT_EQ(loadMcb(uint16_t(high - 1)).owner, OWNER_FREE);
    EXPECT_EQ(loadMcb(uint16_t(other - 1)).owner, 0x0400);
}

struct DamageCase {
    const char* name;
    uint8_t signature;
    uint16_t size;   // 0: keep the size
};

// The victim's header is at 211h, so a size of FFF0h puts the next header at 211h + FFF0h + 1 =
// 10202h. Cut to 16 bits that would be 202h, back inside the first block, so the sum has to be
// checked before it is shortened.
constexpr DamageCase DAMAGES[] = {
    {"a header with a wrong signature", 'X', 0},
    {"a block running past the address space", MCB_MEMBER, 0xFFF0},
    {"a last block running past the address space", MCB_LAST, 0xFFF0},
};

TEST_F(ArenaTest, ADamagedChainAnswersErrorSevenNeverACrash) {
    for (const DamageCase& c : DAMAGES) {
        SCOPED_TRACE(c.name);
        SetUp();
        allocate(0x10);
        // The victim comes second, so the walk passes one good header before it meets the damage.
        uint16_t victim = allocate(0x10);
        MemoryControlBlock block = loadMcb(uint16_t(victim - 1));
        block.signature = c.signature;
        if (c.size) block.size = c.size;
        storeMcb(uint16_t(victim - 1), block);

        uint16_t segment = 0, largest = 0;
        // The free rest could hold 100h paragraphs, but it lies behind the damaged header and must
        // not be reached through it.
        EXPECT_EQ(allocateMemory(0x100, segment, largest), ERROR_ARENA_TRASHED);
        EXPECT_EQ(checkArena(), ERROR_ARENA_TRASHED);
        EXPECT_EQ(setUpperMemoryLink(true), ERROR_ARENA_TRASHED);
        freeBlocksOwnedBy(PROGRAM);   // stops at the damage, touching nothing beyond
    }
}

}  // namespace

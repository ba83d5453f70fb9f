// The DOS memory arena through the system library: the chain view, block sizes, allocation
// modes (strategy kept or restored, query, upper memory), system blocks, and the chain check
// that ends the shell on a runaway block.
#include <gtest/gtest.h>

#include <cstring>

#include "dos/dos_memory.h"
#include "dos/library_state.h"
#include "dos/swap_mode.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/arena.h"
#include "kernel/memory/dos_data.h"
#include "kernel/process/process.h"
#include "machine_fixture.h"

namespace {

using MemoryTest = MachineTest;

uint16_t countBlocks(void* argument, uint16_t) {
    ++*static_cast<int*>(argument);
    return 0;
}

TEST(BlockArithmetic, BytesToParagraphs) {
    struct Case {
        uint32_t bytes;
        uint16_t paragraphs;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {16, 1}, {17, 2}, {65535, 4096}};
    for (const Case& c : cases) EXPECT_EQ(bytesToParagraphs(c.bytes), c.paragraphs) << c.bytes;
}

TEST_F(MemoryTest, BlockBytesOfRealBlocks) {
    struct Case {
        uint16_t paragraphs;
        uint16_t bytes;
    };
    const Case cases[] = {{1, 16}, {4095, 65520}, {4096, 65535}, {5000, 65535}};
    for (const Case& c : cases) {
        uint16_t segment = allocateDosMemory(c.paragraphs, ALLOC_KEEP_STRATEGY);
        ASSERT_NE(segment, 0) << c.paragraphs;
        EXPECT_EQ(dosBlockBytes(segment), c.bytes) << c.paragraphs;
        EXPECT_EQ(releaseDosBlock(segment), 0);
    }
    EXPECT_EQ(dosBlockBytes(0), 0);
}

TEST_F(MemoryTest, ChainViewFindsTheShellsBlocks) {
    uint16_t first = firstMemoryBlock();
    EXPECT_EQ(kernel::firstMemoryControlBlock(), first);
    EXPECT_TRUE(mcbSignature(first) == 'M' || mcbSignature(first) == 'Z');
    int blocks = 0;
    EXPECT_EQ(walkMemoryChain(0, countBlocks, &blocks), 0);
    EXPECT_GE(blocks, 2);

    uint16_t psp = kernel::shellPsp();
    EXPECT_EQ(isMemoryBlock(uint16_t(psp - 1)), 1);
    EXPECT_EQ(isMemoryBlock(uint16_t(psp + 1)), 0);   // inside a block, not a header
    uint16_t next = nextMemoryBlock(uint16_t(psp - 1));
    EXPECT_EQ(next, uint16_t(psp + mcbParagraphs(uint16_t(psp - 1))));

    kernel::writeByte(next, 0, 'X');   // a broken link
    EXPECT_EQ(isMemoryBlock(0xFFF0), 0xFFFF);
    EXPECT_EQ(walkMemoryChain(0, countBlocks, &blocks), 0xFFFF);
}

TEST_F(MemoryTest, AllocationCopiesTheShellsNameAndKeepsOrRestoresTheStrategy) {
    setAllocationStrategy(1);
    uint16_t segment = allocateDosMemory(4, ALLOC_KEEP_STRATEGY);
    ASSERT_NE(segment, 0);
    EXPECT_EQ(std::memcmp(kernel::hostAddress(uint16_t(segment - 1), 8),
                          kernel::hostAddress(uint16_t(ownPsp() - 1), 8), 8), 0);
    EXPECT_EQ(mcbOwner(uint16_t(segment - 1)), ownPsp());
    EXPECT_EQ(getAllocationStrategy(), 1);

    uint16_t low = allocateDosMemory(4, 0);    // first fit
    uint16_t high = allocateDosMemory(4, 2);   // last fit
    ASSERT_NE(low, 0);
    ASSERT_NE(high, 0);
    EXPECT_LT(low, high);
    EXPECT_GT(high, 0x9000);
    EXPECT_EQ(getAllocationStrategy(), 1);
    EXPECT_EQ(getUpperMemoryLink(), 0);

    EXPECT_EQ(allocateDosMemory(0, 0), 0);
}

TEST_F(MemoryTest, QueryAnswersTheLargestFreeBlock) {
    uint16_t largest = allocateDosMemory(0, ALLOC_QUERY | 1);
    EXPECT_GT(largest, 0x1000);
    EXPECT_EQ(allocateDosMemory(uint16_t(largest + 1), 1), 0);
    uint16_t segment = allocateDosMemory(largest, 1);
    EXPECT_NE(segment, 0);
    EXPECT_EQ(allocateDosMemory(0, ALLOC_QUERY | 1) < largest, true);
}

// Two holes, a large one below a small one: first fit takes the large, best fit the small.
struct Holes {
    uint16_t large, small;
};
Holes makeHoles() {
    uint16_t large = allocateDosMemory(100, 0);
    allocateDosMemory(1, 0);
    uint16_t small = allocateDosMemory(10, 0);
    allocateDosMemory(1, 0);
    releaseDosBlock(large);
    releaseDosBlock(small);
    return {large, small};
}

TEST_F(MemoryTest, UpperMemoryModes) {
    struct Case {
        const char* name;
        uint16_t mode;
        bool upper;   // the block lies in upper memory
    };
    const Case cases[] = {
        {"upper memory only", ALLOC_UPPER_ONLY | 1, true},
        {"upper memory first", ALLOC_UPPER_FIRST | 1, true},
        {"conventional", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t segment = allocateDosMemory(16, c.mode);
        ASSERT_NE(segment, 0);
        EXPECT_EQ(segment >= kernel::CONVENTIONAL_END, c.upper);
        EXPECT_EQ(getUpperMemoryLink(), 0);                 // unlinked again
        EXPECT_EQ(getAllocationStrategy(), 0);              // the boot's first fit is back
    }
    // Upper memory first falls back to conventional memory when upper memory is full.
    while (allocateDosMemory(16, ALLOC_UPPER_ONLY | 1)) {
    }
    uint16_t fallback = allocateDosMemory(16, ALLOC_UPPER_FIRST | 1);
    EXPECT_NE(fallback, 0);
    EXPECT_LT(fallback, kernel::CONVENTIONAL_END);
    EXPECT_EQ(allocateDosMemory(16, ALLOC_UPPER_ONLY | 1), 0);
}

TEST_F(MemoryTest, UpperMemoryModeWithoutUpperMemoryIsBestFitInConventionalMemory) {
    // A machine whose list of lists names no upper memory.
    kernel::writeWord(kernel::DOS_DATA_SEGMENT,
                      uint16_t(kernel::LIST_OF_LISTS + kernel::LOL_FIRST_UPPER_MCB), 0xFFFF);
    Holes holes = makeHoles();
    EXPECT_EQ(allocateDosMemory(4, ALLOC_UPPER_ONLY | 1), holes.small);
    Holes again = makeHoles();
    EXPECT_EQ(allocateDosMemory(4, ALLOC_KEEP_STRATEGY), again.large);   // first fit stays
    EXPECT_EQ(getAllocationStrategy(), 0);
}

TEST_F(MemoryTest, SystemAndShellBlocks) {
    uint16_t system = allocateSystemBlock(100, ALLOC_KEEP_STRATEGY);
    ASSERT_NE(system, 0);
    EXPECT_EQ(mcbOwner(uint16_t(system - 1)), kernel::OWNER_DOS);
    EXPECT_EQ(mcbParagraphs(uint16_t(system - 1)), 7);
    EXPECT_EQ(releaseShellBlock(system), 0);
    EXPECT_EQ(mcbOwner(uint16_t(system - 1)), kernel::OWNER_FREE);

    ASSERT_EQ(dosLibrary.swapMode, SWAP_UNAVAILABLE);
    uint16_t shell = allocateShellBlock(33, ALLOC_KEEP_STRATEGY);
    ASSERT_NE(shell, 0);
    EXPECT_EQ(mcbOwner(uint16_t(shell - 1)), ownPsp());
    EXPECT_EQ(mcbParagraphs(uint16_t(shell - 1)), 3);
    dosLibrary.swapMode = SWAP_NONE;
    uint16_t handed = allocateShellBlock(33, ALLOC_KEEP_STRATEGY);
    dosLibrary.swapMode = SWAP_UNAVAILABLE;
    EXPECT_EQ(mcbOwner(uint16_t(handed - 1)), kernel::OWNER_DOS);
}

TEST_F(MemoryTest, ResizeInPlace) {
    uint16_t segment = allocateDosMemory(10, ALLOC_KEEP_STRATEGY);
    ASSERT_NE(segment, 0);
    EXPECT_EQ(resizeDosBlock(segment, 5), 0);
    EXPECT_EQ(mcbParagraphs(uint16_t(segment - 1)), 5);
    EXPECT_EQ(resizeDosBlock(segment, 0xFFFF), 1);
    EXPECT_EQ(mcbParagraphs(uint16_t(segment - 1)), 5);
    EXPECT_EQ(resizeDosBlock(0, 5), 1);
}

TEST_F(MemoryTest, SoundChainPassesTheCheck) {
    checkMemoryChain();
    SUCCEED();
}

TEST_F(MemoryTest, RunawayLastBlockEndsTheShellWithExitCode124) {
    std::string screen = (root / "screen.txt").string();
    EXPECT_EXIT(
        {
            int file = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(file, 1);   // the screen is standard output or standard error
            dup2(file, 2);
            std::atexit([] { kernel::shutdownMachine(); });
            uint16_t header = firstMemoryBlock();
            while (mcbSignature(header) == 'M') header = nextMemoryBlock(header);
            kernel::writeWord(header, kernel::MCB_SIZE, uint16_t(0xFFFF - header));
            checkMemoryChain();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(124), "");
    std::ifstream in(screen, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "\r\nMemory Chain corrupted!\r\n\aPress any key to terminate application\r\n\a");
}

}  // namespace

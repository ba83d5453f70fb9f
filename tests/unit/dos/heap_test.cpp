// The shell's near heap: allocation until exhaustion, merging of freed neighbours, resizing,
// and the verification that notices damaged bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dos/dos_memory.h"
#include "dos/heap.h"
#include "machine_fixture.h"

namespace {

class HeapTest : public ::testing::Test {
protected:
    void SetUp() override { heapReset(4096); }
    void TearDown() override { heapReset(DEFAULT_HEAP_CAPACITY); }

    std::vector<void*> fillWith(size_t bytes) {
        std::vector<void*> blocks;
        while (void* block = heapAllocate(bytes)) blocks.push_back(block);
        return blocks;
    }
};

TEST_F(HeapTest, ResetGivesOneFreeBlockOfTheCapacity) {
    EXPECT_EQ(heapCapacity(), 4096u);
    EXPECT_EQ(heapLargestFree(), heapFreeBytes());
    EXPECT_GT(heapFreeBytes(), 4000u);
    EXPECT_EQ(heapVerify(), 0);
    heapReset(DEFAULT_HEAP_CAPACITY + 1000);   // the arena is fixed: never more than it
    EXPECT_EQ(heapCapacity(), DEFAULT_HEAP_CAPACITY);
}

TEST_F(HeapTest, ExhaustionReturnsNullAndFreeingInAnyOrderMergesBack) {
    struct Order {
        const char* name;
        bool reverse;
        bool oddFirst;
    };
    const Order orders[] = {{"forward", false, false}, {"backward", true, false},
                            {"odd ones first", false, true}};
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        size_t before = heapLargestFree();
        std::vector<void*> blocks = fillWith(100);
        ASSERT_GT(blocks.size(), 10u);
        EXPECT_EQ(heapAllocate(100), nullptr);
        EXPECT_EQ(heapVerify(), 0);
        if (order.reverse) std::reverse(blocks.begin(), blocks.end());
        if (order.oddFirst) {
            for (size_t i = 1; i < blocks.size(); i += 2) heapFree(blocks[i]);
            EXPECT_EQ(heapVerify(), 0);
            EXPECT_LT(heapLargestFree(), 200u);   // the holes are apart from each other
            for (size_t i = 0; i < blocks.size(); i += 2) heapFree(blocks[i]);
        } else {
            for (void* block : blocks) heapFree(block);
        }
        EXPECT_EQ(heapVerify(), 0);
        EXPECT_EQ(heapLargestFree(), before);
    }
}

TEST_F(HeapTest, ZeroedAndDuplicatedBlocks) {
    auto* bytes = static_cast<uint8_t*>(heapAllocate(64));
    std::memset(bytes, 0xAA, 64);
    heapFree(bytes);
    auto* zeroed = static_cast<uint8_t*>(heapAllocateZeroed(64));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(zeroed[i], 0);
    char* copy = heapDuplicate(std::string_view("ab\0cd", 5));
    EXPECT_EQ(std::memcmp(copy, "ab\0cd\0", 6), 0);
    EXPECT_EQ(heapAllocate(5000), nullptr);
}

TEST_F(HeapTest, ResizeKeepsContentsAndAFailedGrowthKeepsTheBlock) {
    char* text = heapDuplicate("hello");
    char* grown = static_cast<char*>(heapResize(text, 1000));
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown, "hello");
    char* shrunk = static_cast<char*>(heapResize(grown, 6));
    EXPECT_EQ(shrunk, grown);   // shrinking stays in place
    EXPECT_STREQ(shrunk, "hello");
    EXPECT_EQ(heapResize(shrunk, 100000), nullptr);
    EXPECT_STREQ(shrunk, "hello");
    EXPECT_EQ(heapVerify(), 0);
    heapFree(shrunk);
    EXPECT_EQ(heapVerify(), 0);
}

TEST_F(HeapTest, VerifyNoticesDamage) {
    struct Damage {
        const char* name;
        int at;           // bytes from the payload of the first block
        uint8_t value;
    };
    // The second block's header starts 16 bytes behind the first one's 16-byte payload.
    const Damage damages[] = {
        {"a write past the end clobbers the next guard", 16, 0x00},
        {"the next block's size", 20, 0x77},
        {"the first block's own size", -12, 0x55},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        heapReset(4096);
        auto* first = static_cast<uint8_t*>(heapAllocate(16));
        heapAllocate(16);
        ASSERT_EQ(heapVerify(), 0);
        first[damage.at] ^= damage.value ? damage.value : 0xFF;
        EXPECT_NE(heapVerify(), 0);
    }
}

TEST_F(HeapTest, ForeignAndDoubleFreesLeaveTheHeapSound) {
    char outside[32];
    heapFree(outside);
    char* block = heapDuplicate("x");
    heapFree(block);
    heapFree(block);
    EXPECT_EQ(heapVerify(), 0);
    EXPECT_EQ(heapLargestFree(), heapFreeBytes());
}

using HeapCheckTest = MachineTest;

TEST_F(HeapCheckTest, DamagedHeapEndsTheShellWithExitCode124AfterTheMessage) {
    std::string screen = (root / "screen.txt").string();
    EXPECT_EXIT(
        {
            int file = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(file, 1);   // the screen is standard output or standard error
            dup2(file, 2);
            std::atexit([] { kernel::shutdownMachine(); });
            auto* block = static_cast<uint8_t*>(heapAllocate(16));
            heapAllocate(16);
            block[16] = 0;
            checkHeap();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(124), "");
    std::ifstream in(screen, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text,
              "\r\nHeap corrupted\r\nPress any key to terminate application\r\n"
              "\r\nHeap corrupted\r\n");
}

TEST_F(HeapCheckTest, SoundHeapPassesTheCheck) {
    heapDuplicate("still fine");
    checkHeap();
    SUCCEED();
}

}  // namespace

// Host allocations that fail: the reserve meets one failure and is taken again afterwards,
// the non-throwing forms report theirs to the caller, and with nothing left the process ends
// with the message and its exit code instead of an abort.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/allocation_failure.h"
#include "base/host_memory.h"

namespace {

class HostMemory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(reserveHostMemory());
        while (hostMemoryRanShort()) {
        }
    }
    void TearDown() override { injectHostAllocationFailure(0, false); }
};

TEST_F(HostMemory, TheReserveMeetsAFailureAndComesBack) {
    for (int round = 0; round < 2; ++round) {
        injectHostAllocationFailure(1, false);
        auto text = std::make_unique<std::string>(1000, 'x');
        injectHostAllocationFailure(0, false);
        EXPECT_EQ(text->size(), 1000u);
        EXPECT_TRUE(hostMemoryRanShort()) << "round " << round;
        EXPECT_FALSE(hostMemoryRanShort()) << "said once, round " << round;
    }
}

TEST_F(HostMemory, TheNonThrowingFormsReportTheFailureAndKeepTheReserve) {
    injectHostAllocationFailure(1, false);
    char* bytes = new (std::nothrow) char[64];
    injectHostAllocationFailure(0, false);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_FALSE(hostMemoryRanShort());
    struct alignas(64) Wide {
        char bytes[64];
    };
    Wide* wide = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    delete wide;
}

TEST_F(HostMemory, WithNothingLeftTheProcessEndsWithTheMessage) {
    EXPECT_EXIT(
        {
            injectHostAllocationFailure(1, true);
            std::vector<int> numbers(100);
            std::_Exit(numbers.size() == 100 ? 0 : 1);
        },
        ::testing::ExitedWithCode(HOST_EXIT_NO_MEMORY), "Out of memory error.");
}

}  // namespace

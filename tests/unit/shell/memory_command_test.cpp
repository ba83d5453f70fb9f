// MEMORY: its lines in their order with the live figures of the environment, the context
// and the heap.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "catalogue_machine.h"
#include "commands/context_figures.h"
#include "context/context.h"
#include "dos/environment.h"
#include "dos/heap.h"
#include "shell/commands.h"
#include "shell/shell_state.h"

namespace {

// The expected text is rebuilt from the same live figures the command should report, so comparing
// whole texts proves the wording, the order and the column widths. Literal fragments in the tests
// pin some of the numbers themselves.
class MemoryCommand : public CatalogueMachine {
protected:
    void SetUp() override {
        // The base class goes first, because the fetch on the next line needs the machine and the
        // catalogue it prepares.
        CatalogueMachine::SetUp();
        heapFree(fetchMessage(MSG_INVALID_SWITCH));   // the catalogue is loaded before any figure is taken
    }

    std::string run() {
        // The tests pass the command a writable array, since a string literal cannot be bound to a
        // mutable char pointer.
        char none[] = "";
        return captureHandle(1, [&] { commandMemory(none); });
    }

    // The text MEMORY should print for the figures as they are now.
    static std::string expected(size_t heapFreeFigure) {
        // A resize by 0 changes nothing and yields the present size, which fills the max column:
        // after envSetSize(0, 1024) it prints as 1024.
        uint16_t environment = currentEnvironment();
        ContextFigures c = contextFigures();
        char text[1024];
        std::snprintf(
            text, sizeof text,
            "Environment segment    : max %5u bytes; free %5u bytes\r\n"
            "Context segment        : max %5u bytes; free %5u bytes\r\n"
            "\tAliases        : limit %5u bytes, current %5u bytes, %5u items\r\n"
            "\tHistory        : limit %5u bytes, current %5u bytes, %5u items\r\n"
            "\tDirectory stack: limit %5u bytes, current %5u bytes, %5u items\r\n"
            "\tLast dir cache : used  %5u bytes, %5u items\r\n"
            "\tSwapinfo       : used  %5u bytes, %5u items\r\n"
            "Heap                   : free %5lu bytes\r\n",
            unsigned(envResizeBy(environment, 0)), unsigned(envBytesFree(environment)),
            unsigned(c.blockBytes), unsigned(c.freeBytes), unsigned(c.aliases.limit),
            unsigned(c.aliases.current), unsigned(c.aliases.items), unsigned(c.history.limit),
            unsigned(c.history.current), unsigned(c.history.items),
            unsigned(c.directoryStack.limit), unsigned(c.directoryStack.current),
            unsigned(c.directoryStack.items), unsigned(c.lastDirectory.current),
            unsigned(c.lastDirectory.items), unsigned(c.swapInfo.current),
            unsigned(c.swapInfo.items), static_cast<unsigned long>(heapFreeFigure));
        return text;
    }
};

TEST_F(MemoryCommand, PrintsEveryAreaInOrderWithItsFigures) {
    // The heap figure is read before the command runs. The texts agree only if whatever MEMORY
    // itself takes from the heap does not show in the figure it prints.
    size_t freeBytes = heapFreeBytes();
    EXPECT_EQ(run(), expected(freeBytes));
}

TEST_F(MemoryCommand, FiguresFollowTheEnvironmentAndTheHeap) {
    ASSERT_EQ(envSetSize(0, 1024), currentEnvironment());
    ASSERT_EQ(setEnvVariable("LONGNAME", std::string(100, 'x').c_str()), 0);
    // A block held across the first run makes the free heap differ from the second run, after it
    // is freed. A figure remembered from the first run would fail the last check.
    void* taken = heapAllocate(5000);
    ASSERT_NE(taken, nullptr);
    size_t freeBytes = heapFreeBytes();
    std::string text = run();
    EXPECT_EQ(text, expected(freeBytes));
    // The five-column field pads 1024 with one space, and the format has one of its own, hence two
    // spaces after max.
    EXPECT_NE(text.find("max  1024 bytes"), std::string::npos) << text;
    heapFree(taken);
    EXPECT_EQ(run(), expected(heapFreeBytes()));
}

}  // namespace

namespace {

TEST_F(MemoryCommand, AFreshContextShowsItsStatusItemsAndNoItems) {
    ASSERT_EQ(createContextBlock(), 0);
    std::string text = run();
    EXPECT_EQ(text, expected(heapFreeBytes()));
    // 2298 bytes round up to 144 paragraphs; each of the three areas holds its 5-byte status
    // item and nothing else.
    EXPECT_NE(text.find("Context segment        : max  2304 bytes"), std::string::npos) << text;
    // A status item counts towards the current bytes but not towards the items, hence 5 bytes
    // beside 0 items.
    EXPECT_NE(text.find("\tAliases        : limit  1024 bytes, current     5 bytes,     0 items"),
              std::string::npos) << text;
    EXPECT_NE(text.find("\tHistory        : limit   256 bytes, current     5 bytes,     0 items"),
              std::string::npos) << text;
    EXPECT_NE(text.find("\tDirectory stack: limit   256 bytes, current     5 bytes,     0 items"),
              std::string::npos) << text;
    // This area has no status item, so its byte figure starts at 0 and not at 5.
    EXPECT_NE(text.find("\tLast dir cache : used      0 bytes,     0 items"), std::string::npos)
        << text;
    // The store's state outlives this machine; leave it as a shell without a context.
    for (uint8_t tag = FIRST_TAG; tag <= LAST_TAG; ++tag) contextClearTag(tag);
    // Without this the next test would find a segment number that belongs to a machine already
    // gone.
    shell.context.segment = 0;
}

}  // namespace

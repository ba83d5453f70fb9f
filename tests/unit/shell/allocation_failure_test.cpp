// Every allocation of a batch run failing in turn: the run goes on or ends with a message,
// and afterwards no batch context is left and the near heap holds what it held before.
#include <gtest/gtest.h>

#include <string>

#include "base/allocation_failure.h"
#include "batch/batch.h"
#include "catalogue_machine.h"
#include "dos/heap.h"
#include "shell/command_loop.h"
#include "shell/expand.h"
#include "shell/shell_state.h"

namespace {

class AllocationFailure : public CatalogueMachine {
protected:
    void TearDown() override {
        injectAllocationFailure(0);
        while (shell.batch.chain != nullptr) popBatchContext();
        CatalogueMachine::TearDown();
    }
};

TEST_F(AllocationFailure, EveryFailureInABatchRunIsReportedAndLeaksNothing) {
    writeHostFile("test.bat",
                  "@echo off\r\nset V=%1\r\nfor %%f in (*.bat x y) do echo %%f %V%\r\n"
                  "if \"%1\"==\"one\" call test two\r\necho after\r\n");
    size_t freeBefore = heapFreeBytes();
    bool reachedTheEnd = false;
    for (unsigned long n = 1; n < 500 && !reachedTheEnd; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        CapturedOutput output = captureOutput([&] {
            char line[LINE_BUFFER_SIZE] = "TEST one";
            injectAllocationFailure(n);
            commandLoop(1, line);
            reachedTheEnd = allocationsCounted() < n;
            injectAllocationFailure(0);
        });
        if (reachedTheEnd) {
            EXPECT_EQ(output.out, "\r\nTEST.BAT one\r\nx one\r\ny one\r\nTEST.BAT two\r\n"
                                  "x two\r\ny two\r\nafter\r\nafter\r\n");
        }
        EXPECT_EQ(shell.batch.chain, nullptr);
        EXPECT_EQ(heapVerify(), 0);
        // The variable SET made is in the environment, not on the heap; the caches of the
        // last lookups are all a failure may leave other than before.
        for (char*& kept : dosLibrary.keptLookups) {
            heapFree(kept);
            kept = nullptr;
        }
        heapFree(shell.foundProgram);
        shell.foundProgram = nullptr;
        EXPECT_EQ(heapFreeBytes(), freeBefore);
    }
    EXPECT_TRUE(reachedTheEnd) << "a run without a failure came in the end";
}

// A program search that memory cuts short says so: never "Bad command or filename" for a
// program that is there, and never another program in its place.
TEST_F(AllocationFailure, AProgramSearchShortOfMemorySaysSo) {
    writeHostFile("BIN/tool.bat", "@echo tool in BIN\r\n");
    writeHostFile("LATER/tool.bat", "@echo the wrong tool\r\n");
    ASSERT_EQ(setEnvVariable("PATH", "C:\\BIN;C:\\LATER"), 0);
    bool reachedTheEnd = false;
    bool memoryReported = false;
    for (unsigned long n = 1; n < 500 && !reachedTheEnd; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        CapturedOutput output = captureOutput([&] {
            char line[LINE_BUFFER_SIZE] = "TOOL";
            injectAllocationFailure(n);
            commandLoop(1, line);
            reachedTheEnd = allocationsCounted() < n;
            injectAllocationFailure(0);
        });
        EXPECT_EQ(output.err.find("Bad command or filename"), std::string::npos) << output.err;
        EXPECT_EQ(output.out.find("the wrong tool"), std::string::npos) << output.out;
        if (output.err.find("Out of memory error.") != std::string::npos) memoryReported = true;
        if (reachedTheEnd) {
            EXPECT_EQ(output.out, "\r\ntool in BIN\r\n\r\n");
        }
        while (shell.batch.chain != nullptr) popBatchContext();
    }
    EXPECT_TRUE(reachedTheEnd);
    EXPECT_TRUE(memoryReported) << "some failure fell in the search itself";
}

}  // namespace

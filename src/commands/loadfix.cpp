// LOADFIX: runs a program so that DOS loads it above the first 64 KB of memory, by taking
// every free place below that line before the program starts.
#include "commands/memory_regions.h"
#include "dos/dos_memory.h"
#include "shell/commands.h"

namespace {
constexpr uint16_t STRATEGY_FIRST_FIT = 0x00;
constexpr uint16_t LOW_LINE = 0x1000;   // the first segment past 64 KB
}  // namespace

uint16_t fillLowMemory(LoadState& state) {
    uint16_t strategy = getAllocationStrategy();
    setAllocationStrategy(STRATEGY_FIRST_FIT);
    uint16_t status = LOAD_DONE;
    for (;;) {
        uint16_t segment = allocateDosMemory(1, ALLOC_KEEP_STRATEGY);
        if (segment == 0) break;
        if (segment >= LOW_LINE) {
            releaseDosBlock(segment);
            break;
        }
        // Up to the line; when DOS refuses, the paragraph alone is taken.
        resizeDosBlock(segment, uint16_t(LOW_LINE - segment));
        if (!appendBlock(state.blocked, segment)) {
            releaseDosBlock(segment);
            status = LOAD_NO_MEMORY;
            break;
        }
    }
    setAllocationStrategy(strategy);
    return status;
}

uint16_t commandLoadFix(char* arguments) { return runSteeredProgram(arguments, true); }

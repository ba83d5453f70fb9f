// LOADFIX: runs a program so that DOS loads it above the first 64 KB of memory, by taking
// every free place below that line before the program starts.
#include "commands/memory_regions.h"
#include "dos/dos_call.h"
#include "dos/dos_memory.h"
#include "shell/commands.h"

namespace {

constexpr uint16_t STRATEGY_FIRST_FIT = 0x00;
constexpr uint16_t LOW_LINE = 0x1000;   // the first segment past 64 KB

// Grows the block at segment towards `paragraphs`. A DOS that refuses leaves the block as it
// was and answers how far it could grow (some grow it that far themselves), so the block is
// then grown that far: a hole in front of a used block is taken whole, not one paragraph at
// a time.
void growBlock(uint16_t segment, uint16_t paragraphs) {
    Registers r;
    r.ax = 0x4A00;
    r.bx = paragraphs;
    r.es = segment;
    if (dosCall(r) == 0 || r.bx <= 1) return;
    resizeDosBlock(segment, r.bx);
}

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
        growBlock(segment, uint16_t(LOW_LINE - segment));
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

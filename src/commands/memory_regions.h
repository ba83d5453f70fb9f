// The memory regions of LOADHIGH and LOADFIX: conventional memory and the upper-memory
// regions found by walking the control-block chain, the /L region list, and the blocking of
// the free blocks a program must not be loaded into. The commands in loadhigh.cpp and
// loadfix.cpp drive these; tests call them directly.
#pragma once

#include <cstddef>
#include <cstdint>

// One region: region 0 is conventional memory, 1, 2, ... the upper-memory regions in address
// order.
struct MemoryRegion {
    uint16_t start;         // its first control block (0 while the table is built)
    uint16_t end;           // its last paragraph
    uint16_t minimumSize;   // paragraphs a block needs to be offered; NO_MINIMUM for none
    uint16_t enabled;       // 1: the program may be loaded here
};
static_assert(sizeof(MemoryRegion) == 8);
static_assert(offsetof(MemoryRegion, minimumSize) == 4);

constexpr uint16_t NO_MINIMUM = 0xFFFF;
constexpr size_t LOAD_BUFFER_BYTES = 512;
constexpr uint16_t REGION_CAPACITY = LOAD_BUFFER_BYTES / sizeof(MemoryRegion);   // 64
constexpr uint16_t BLOCK_LIST_CAPACITY = LOAD_BUFFER_BYTES / sizeof(uint16_t);   // 256

// Segments of DOS blocks held by the command, in the order they were taken.
struct BlockList {
    uint16_t* segments = nullptr;   // a LOAD_BUFFER_BYTES heap buffer
    uint16_t count = 0;
};

// Status codes of LOADHIGH and LOADFIX.
constexpr uint16_t LOAD_DONE = 0;
constexpr uint16_t LOAD_NOT_FOUND = 2;
constexpr uint16_t LOAD_CHAIN_UNEXPECTED = 7;
constexpr uint16_t LOAD_NO_MEMORY = 8;
constexpr uint16_t LOAD_SYNTAX = 87;
constexpr uint16_t LOAD_OPTION_REPORTED = 0xFFFE;

// What one LOADHIGH or LOADFIX works with; reset by each call.
struct LoadState {
    MemoryRegion* regions = nullptr;   // a LOAD_BUFFER_BYTES heap buffer
    uint16_t regionCount = 0;
    BlockList blocked;                 // stays allocated while the program runs
    uint16_t singleBlock = 0;          // /S: one block per region, shrunk to the minimum
    uint16_t upperFirst = 1;           // cleared when /L names region 0 first
};

// Fills the region table from the chain (the upper-memory link is left switched on).
// LOAD_CHAIN_UNEXPECTED when a control block on the way has a wrong signature. Beyond
// REGION_CAPACITY regions the rest of upper memory is left out.
uint16_t findMemoryRegions(LoadState& state);

// Applies the /L text: disables every upper region, then enables the listed ones with their
// minimum sizes (message 40 for a number outside the table). False when the text does not
// end after a well-formed item list, which makes the command line a syntax error.
bool applyRegionList(LoadState& state, const char* text);

// LOADHIGH: allocates every free block the program must not get (on state.blocked) and sets
// the strategy for the load: 80h when upperFirst, else 0. The upper-memory link is on after.
uint16_t blockByRegions(LoadState& state);
// LOADFIX: takes every free place below the 64 KB line (on state.blocked).
uint16_t fillLowMemory(LoadState& state);

// Appends a segment; false when the list is full.
bool appendBlock(BlockList& list, uint16_t segment);
// Frees every block of the list in list order and empties it.
void releaseBlocks(BlockList& list);

// The whole of LOADHIGH (loadFix false) and LOADFIX: options, program lookup, blocking, the
// run, the clean-up, and the one message for a failure. Returns the status.
uint16_t runSteeredProgram(char* arguments, bool loadFix);

// The memory arena: the chain of memory control blocks, allocation by strategy, freeing and
// resizing. Every walk checks each header before trusting it, so a damaged chain answers
// ERROR_ARENA_TRASHED instead of sending the walk outside the address space.
#include "kernel/memory/arena.h"

#include <algorithm>

#include "base/allocation_failure.h"
#include "kernel/dos_errors.h"
#include "kernel/machine.h"
#include "kernel/memory/dos_data.h"
#include "kernel/process/process.h"

namespace kernel {

namespace {

uint16_t strategy = STRATEGY_FIRST_FIT;

bool hasUpperMemory() {
    return readWord(DOS_DATA_SEGMENT, LIST_OF_LISTS + LOL_FIRST_UPPER_MCB) != 0xFFFF;
}

bool upperMemoryLinked() {
    return hasUpperMemory() &&
           (readByte(DOS_DATA_SEGMENT, LIST_OF_LISTS + LOL_UPPER_MEMORY_LINK) & 1);
}

// A header can be trusted when its signature is right and its block stays inside the
// address space.
bool validHeader(uint16_t header, const MemoryControlBlock& block) {
    if (block.signature != MCB_MEMBER && block.signature != MCB_LAST) return false;
    uint32_t end = uint32_t(header) + block.size + (block.signature == MCB_MEMBER ? 1 : 0);
    return end <= 0xFFFF;
}

uint16_t nextHeader(uint16_t header, const MemoryControlBlock& block) {
    return uint16_t(header + block.size + 1);
}

// A stretch of the chain: from `start` up to (not including) `stop`, or to the 'Z' block
// when `stop` is 0.
struct ChainRange {
    uint16_t start;
    uint16_t stop;
};

ChainRange conventionalRange() {
    return {firstMemoryControlBlock(), hasUpperMemory() ? UPPER_MEMORY_HEAD : uint16_t(0)};
}
ChainRange upperRange() { return {UPPER_MEMORY_HEAD, 0}; }
// The chain as a program walking it sees it now.
ChainRange linkedChain() {
    return upperMemoryLinked() ? ChainRange{firstMemoryControlBlock(), 0} : conventionalRange();
}

// Joins the free blocks that follow the block at `header` into it.
uint16_t joinFollowingFree(uint16_t header, MemoryControlBlock& block, uint16_t stop) {
    while (block.signature == MCB_MEMBER) {
        uint16_t next = nextHeader(header, block);
        if (next == stop) break;
        MemoryControlBlock following = loadMcb(next);
        if (!validHeader(next, following)) return ERROR_ARENA_TRASHED;
        if (following.owner != OWNER_FREE) break;
        block.size = uint16_t(block.size + following.size + 1);
        block.signature = following.signature;
        storeMcb(header, block);
    }
    return DOS_OK;
}

struct Candidate {
    uint16_t header = 0;
    uint16_t size = 0;
    bool found = false;
};

// Looks through one range for a free block of `paragraphs` with fit 0 first, 1 best, 2 last,
// joining neighbouring free blocks as it goes (as DOS does); `largest` grows to the largest
// free block seen.
uint16_t searchRange(ChainRange range, uint16_t paragraphs, uint16_t fit, Candidate& chosen,
                     uint16_t& largest) {
    uint16_t header = range.start;
    for (;;) {
        MemoryControlBlock block = loadMcb(header);
        if (!validHeader(header, block)) return ERROR_ARENA_TRASHED;
        if (block.owner == OWNER_FREE) {
            if (uint16_t error = joinFollowingFree(header, block, range.stop)) return error;
            largest = std::max(largest, uint16_t(block.size));   // a copy: the field is packed
            if (block.size >= paragraphs) {
                bool take = !chosen.found || fit == STRATEGY_LAST_FIT ||
                            (fit == STRATEGY_BEST_FIT && block.size < chosen.size);
                if (take) chosen = {header, block.size, true};
                if (fit == STRATEGY_FIRST_FIT) return DOS_OK;
            }
        }
        if (block.signature == MCB_LAST) return DOS_OK;
        header = nextHeader(header, block);
        if (header == range.stop) return DOS_OK;
    }
}

// Splits the chosen free block: the new block takes its low end, or its high end for last fit.
uint16_t carve(const Candidate& chosen, uint16_t paragraphs, bool highEnd, uint16_t owner) {
    MemoryControlBlock block = loadMcb(chosen.header);
    uint16_t header = chosen.header;
    if (block.size > paragraphs) {
        MemoryControlBlock rest{};
        rest.size = uint16_t(block.size - paragraphs - 1);
        if (highEnd) {
            uint16_t newHeader = uint16_t(header + rest.size + 1);
            MemoryControlBlock taken{};
            taken.signature = block.signature;
            taken.size = paragraphs;
            rest.signature = MCB_MEMBER;
            storeMcb(header, rest);
            header = newHeader;
            block = taken;
        } else {
            rest.signature = block.signature;
            storeMcb(uint16_t(header + paragraphs + 1), rest);
            block.signature = MCB_MEMBER;
            block.size = paragraphs;
        }
    }
    block.owner = owner;
    storeMcb(header, block);
    return uint16_t(header + 1);
}

}  // namespace

MemoryControlBlock loadMcb(uint16_t header) {
    MemoryControlBlock block;
    std::memcpy(&block, hostAddress(header, 0), sizeof block);
    return block;
}

void storeMcb(uint16_t header, const MemoryControlBlock& block) {
    std::memcpy(hostAddress(header, 0), &block, sizeof block);
}

uint16_t allocateMemory(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
    if (paragraphs != 0xFFFF && allocationFailureInjected()) {   // (FFFFh asks for the largest)
        largest = 0;
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    uint16_t fit = strategy & 0x03;
    uint16_t upper = upperMemoryLinked() ? uint16_t(strategy & 0xC0) : 0;
    Candidate chosen;
    uint16_t biggest = 0;
    uint16_t error = DOS_OK;
    if (upper == 0) {
        error = searchRange(linkedChain(), paragraphs, fit, chosen, biggest);
    } else {
        error = searchRange(upperRange(), paragraphs, fit, chosen, biggest);
        if (!error && !chosen.found && upper == STRATEGY_UPPER_FIRST)
            error = searchRange(conventionalRange(), paragraphs, fit, chosen, biggest);
    }
    if (!error && !chosen.found) error = ERROR_NOT_ENOUGH_MEMORY;
    if (error) {
        largest = biggest;
        return error;
    }
    // Before any process runs, DOS itself is the owner (owner 0 would leave the block free).
    uint16_t owner = currentPsp() ? currentPsp() : OWNER_DOS;
    segment = carve(chosen, paragraphs, fit == STRATEGY_LAST_FIT, owner);
    return DOS_OK;
}

uint16_t allocateProgramMemory(uint16_t need, uint16_t want, uint16_t& segment,
                               uint16_t& paragraphs) {
    if (allocationFailureInjected()) {
        paragraphs = 0;
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    uint16_t fit = strategy & 0x03;
    uint16_t upper = upperMemoryLinked() ? uint16_t(strategy & 0xC0) : 0;
    ChainRange parts[2] = {linkedChain(), {}};
    int count = 1;
    if (upper != 0) {
        parts[0] = upperRange();
        if (upper == STRATEGY_UPPER_FIRST) parts[count++] = conventionalRange();
    }
    // First `want` in each part in turn (as 48h would place it), then the largest block of
    // each part in turn.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            Candidate chosen;
            uint16_t biggest = 0;
            uint16_t size = want;
            if (uint16_t error = searchRange(parts[i], want, fit, chosen, biggest)) return error;
            if (pass == 1 && !chosen.found && biggest >= need) {
                size = biggest;
                if (uint16_t error = searchRange(parts[i], size, fit, chosen, biggest))
                    return error;
            }
            if (!chosen.found) continue;
            uint16_t owner = currentPsp() ? currentPsp() : OWNER_DOS;
            segment = carve(chosen, size, fit == STRATEGY_LAST_FIT, owner);
            paragraphs = size;
            return DOS_OK;
        }
    }
    return ERROR_NOT_ENOUGH_MEMORY;
}

uint16_t freeMemory(uint16_t segment) {
    uint16_t header = uint16_t(segment - 1);
    MemoryControlBlock block = loadMcb(header);
    if (segment == 0 || !validHeader(header, block)) return ERROR_INVALID_BLOCK;
    block.owner = OWNER_FREE;
    storeMcb(header, block);
    return DOS_OK;
}

uint16_t resizeMemory(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
    uint16_t header = uint16_t(segment - 1);
    MemoryControlBlock block = loadMcb(header);
    if (segment == 0 || !validHeader(header, block)) return ERROR_INVALID_BLOCK;
    // What the block could reach: itself and the free blocks right behind it.
    uint16_t stop = hasUpperMemory() ? UPPER_MEMORY_HEAD : uint16_t(0);
    uint32_t available = block.size;
    for (uint8_t signature = block.signature; signature == MCB_MEMBER;) {
        uint16_t next = uint16_t(header + available + 1);
        if (next == stop) break;
        MemoryControlBlock following = loadMcb(next);
        if (!validHeader(next, following)) return ERROR_ARENA_TRASHED;
        if (following.owner != OWNER_FREE) break;
        available += following.size + 1;
        signature = following.signature;
    }
    if (paragraphs > available) {
        largest = uint16_t(available);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (uint16_t error = joinFollowingFree(header, block, stop)) return error;
    if (block.size > paragraphs) {
        MemoryControlBlock rest{};
        rest.signature = block.signature;
        rest.size = uint16_t(block.size - paragraphs - 1);
        storeMcb(uint16_t(header + paragraphs + 1), rest);
        block.signature = MCB_MEMBER;
        block.size = paragraphs;
    }
    storeMcb(header, block);
    return DOS_OK;
}

uint16_t getAllocationStrategy() { return strategy; }

uint16_t setAllocationStrategy(uint16_t value) {
    bool valid = (value & ~0xC3) == 0 && (value & 0x03) != 0x03 && (value & 0xC0) != 0xC0;
    if (!valid) return ERROR_INVALID_FUNCTION;
    strategy = value;
    return DOS_OK;
}

bool getUpperMemoryLink() { return upperMemoryLinked(); }

uint16_t setUpperMemoryLink(bool linked) {
    if (!hasUpperMemory()) return ERROR_INVALID_FUNCTION;
    // The last conventional block is the one whose successor is the upper-memory head.
    uint16_t header = firstMemoryControlBlock();
    for (;;) {
        MemoryControlBlock block = loadMcb(header);
        if (!validHeader(header, block)) return ERROR_ARENA_TRASHED;
        uint16_t next = nextHeader(header, block);
        if (next == UPPER_MEMORY_HEAD) {
            block.signature = linked ? MCB_MEMBER : MCB_LAST;
            storeMcb(header, block);
            break;
        }
        if (block.signature == MCB_LAST || next > UPPER_MEMORY_HEAD) return ERROR_ARENA_TRASHED;
        header = next;
    }
    uint8_t flags = readByte(DOS_DATA_SEGMENT, LIST_OF_LISTS + LOL_UPPER_MEMORY_LINK);
    writeByte(DOS_DATA_SEGMENT, LIST_OF_LISTS + LOL_UPPER_MEMORY_LINK,
              linked ? uint8_t(flags | 1) : uint8_t(flags & ~1));
    return DOS_OK;
}

FarPointer listOfLists() { return {DOS_DATA_SEGMENT, LIST_OF_LISTS}; }

uint16_t firstMemoryControlBlock() {
    return readWord(DOS_DATA_SEGMENT, uint16_t(LIST_OF_LISTS + LOL_FIRST_MCB));
}

namespace {

// Calls `visit` for each header of the whole chain, conventional then upper memory,
// whatever the link says. ERROR_ARENA_TRASHED on a bad header.
template <typename Visit>
uint16_t forEachBlock(Visit visit) {
    ChainRange ranges[2] = {conventionalRange(), upperRange()};
    int count = hasUpperMemory() ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        uint16_t header = ranges[i].start;
        for (;;) {
            MemoryControlBlock block = loadMcb(header);
            if (!validHeader(header, block)) return ERROR_ARENA_TRASHED;
            visit(header, block);
            uint16_t next = nextHeader(header, block);
            if (block.signature == MCB_LAST || next == ranges[i].stop) break;
            header = next;
        }
    }
    return DOS_OK;
}

}  // namespace

uint16_t checkArena() {
    return forEachBlock([](uint16_t, const MemoryControlBlock&) {});
}

bool inBlockOwnedBy(uint16_t psp, uint32_t linear) {
    bool inside = false;
    forEachBlock([&](uint16_t header, const MemoryControlBlock& block) {
        uint32_t start = linearAddress(uint16_t(header + 1), 0);
        if (block.owner == psp && linear >= start && linear < start + uint32_t(block.size) * 16)
            inside = true;
    });
    return inside;
}

void freeBlocksOwnedBy(uint16_t psp) {
    forEachBlock([psp](uint16_t header, MemoryControlBlock block) {
        if (block.owner != psp) return;
        block.owner = OWNER_FREE;
        storeMcb(header, block);
    });
}

namespace {

void writeBlock(uint16_t header, uint8_t signature, uint16_t owner, uint16_t next,
                const char* name) {
    MemoryControlBlock block{};
    block.signature = signature;
    block.owner = owner;
    block.size = uint16_t(next - header - 1);
    for (int i = 0; i < 8 && name[i]; ++i) block.name[i] = name[i];
    storeMcb(header, block);
}

}  // namespace

void initialiseArena(uint16_t firstSegment) {
    writeWord(DOS_DATA_SEGMENT, uint16_t(LIST_OF_LISTS + LOL_FIRST_MCB), firstSegment);
    writeWord(DOS_DATA_SEGMENT, LIST_OF_LISTS + LOL_FIRST_UPPER_MCB, UPPER_MEMORY_HEAD);
    writeByte(DOS_DATA_SEGMENT, LIST_OF_LISTS + LOL_UPPER_MEMORY_LINK, 0);
    writeBlock(firstSegment, MCB_LAST, OWNER_FREE, UPPER_MEMORY_HEAD, "");
    writeBlock(UPPER_MEMORY_HEAD, MCB_MEMBER, OWNER_DOS, UPPER_REGION1_HEADER, "SC");
    writeBlock(UPPER_REGION1_HEADER, MCB_MEMBER, OWNER_FREE, UPPER_GAP_HEADER, "");
    writeBlock(UPPER_GAP_HEADER, MCB_MEMBER, OWNER_DOS, UPPER_REGION2_HEADER, "SC");
    writeBlock(UPPER_REGION2_HEADER, MCB_LAST, OWNER_FREE, UPPER_MEMORY_END, "");
    strategy = STRATEGY_FIRST_FIT;
}

}  // namespace kernel

// Steering DOS's loader for LOADHIGH: the free blocks of the regions a program must not be
// loaded into are allocated before it starts, so that DOS can only choose among the rest.
#include "commands/memory_regions.h"

#include "dos/dos_memory.h"
#include "dos/heap.h"

namespace {

constexpr uint16_t STRATEGY_FIRST_FIT = 0x00;
constexpr uint16_t STRATEGY_UPPER_FIRST = 0x80;   // first fit, upper memory, then conventional

// Moves the blocks from position `from` of `source` onto the end of `target`.
bool moveBlocks(BlockList& source, uint16_t from, BlockList& target) {
    for (uint16_t i = from; i < source.count; ++i)
        if (!appendBlock(target, source.segments[i])) return false;
    source.count = from;
    return true;
}

// The free blocks of one region, each taken and then either offered (onto `release`, freed
// again before the program starts) or blocked (onto state.blocked).
uint16_t blockRegion(LoadState& state, const MemoryRegion& region, BlockList& release) {
    uint16_t regionMark = state.blocked.count;
    bool regionOffered = false;
    uint16_t header = region.start;
    // A region's last block is 'Z' when it ends the whole chain; it belongs to the region
    // all the same, or a program could land in a region the user did not choose.
    while (header < region.end) {
        char signature = mcbSignature(header);
        if (signature != 'M' && signature != 'Z') break;
        uint16_t size = mcbParagraphs(header);
        if (mcbOwner(header) == 0 && size > 0) {
            uint16_t segment = allocateDosMemory(size, ALLOC_KEEP_STRATEGY);
            if (segment != uint16_t(header + 1)) {
                if (segment != 0) releaseDosBlock(segment);
                return LOAD_CHAIN_UNEXPECTED;
            }
            bool offer;
            if (!region.enabled) offer = false;
            else if (region.minimumSize == NO_MINIMUM) offer = true;
            else if (state.singleBlock) offer = !regionOffered && size >= region.minimumSize;
            else offer = regionOffered || size >= region.minimumSize;

            if (offer) {
                if (!appendBlock(release, segment)) {
                    releaseDosBlock(segment);
                    return LOAD_NO_MEMORY;
                }
                regionOffered = true;
                if (state.singleBlock) {
                    // What is cut off lies behind it in this region and is blocked in turn.
                    if (region.minimumSize != NO_MINIMUM) resizeDosBlock(segment, region.minimumSize);
                } else if (!moveBlocks(state.blocked, regionMark, release)) {
                    return LOAD_NO_MEMORY;
                }
            } else if (!appendBlock(state.blocked, segment)) {
                releaseDosBlock(segment);
                return LOAD_NO_MEMORY;
            }
        }
        if (mcbSignature(header) == 'Z') break;
        uint16_t next = uint16_t(header + mcbParagraphs(header) + 1);
        if (next <= header) return LOAD_CHAIN_UNEXPECTED;
        header = next;
    }
    return LOAD_DONE;
}

}  // namespace

uint16_t blockByRegions(LoadState& state) {
    setUpperMemoryLink(1);
    setAllocationStrategy(STRATEGY_FIRST_FIT);
    BlockList release;
    release.segments = static_cast<uint16_t*>(heapAllocate(LOAD_BUFFER_BYTES));
    if (release.segments == nullptr) return LOAD_NO_MEMORY;
    // A request DOS cannot grant; while searching it joins neighbouring free blocks, so that
    // each free block below is one block.
    allocateDosMemory(0xFFFF, ALLOC_KEEP_STRATEGY);

    uint16_t status = LOAD_DONE;
    for (uint16_t i = 0; i < state.regionCount && status == LOAD_DONE; ++i)
        status = blockRegion(state, state.regions[i], release);

    releaseBlocks(release);
    heapFree(release.segments);
    setAllocationStrategy(state.upperFirst ? STRATEGY_UPPER_FIRST : STRATEGY_FIRST_FIT);
    return status;
}

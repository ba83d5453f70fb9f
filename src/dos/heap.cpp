// The shell's near heap: a first-fit allocator over one fixed arena. Every block starts with a
// 16-byte header (two guard words around its size); free blocks are kept in a list sorted by
// address, so freeing merges with both neighbours and heapVerify can check the list against a
// walk of the blocks.
#include "heap.h"

#include <cstdint>
#include <cstring>

#include "base/allocation_failure.h"
#include "dos/library_state.h"

namespace {

constexpr uint32_t GUARD_USED = 0xB10C05ED;
constexpr uint32_t GUARD_FREE = 0xF4EEB10C;
constexpr size_t GRANULE = 16;

struct BlockHeader {
    uint32_t guard;      // GUARD_USED or GUARD_FREE
    uint32_t size;       // the whole block, header included, a multiple of GRANULE
    uint32_t check;      // guard ^ ~size: catches a size overwritten on its own
    uint32_t next;       // free: offset of the next free block; used: bytes asked for
};
static_assert(sizeof(BlockHeader) == GRANULE);

BlockHeader* at(uint32_t offset) {
    return reinterpret_cast<BlockHeader*>(dosLibrary.heap.arena + offset);
}
uint32_t offsetOf(const BlockHeader* block) {
    return uint32_t(reinterpret_cast<const uint8_t*>(block) - dosLibrary.heap.arena);
}

void stamp(BlockHeader* block, uint32_t guard, uint32_t size, uint32_t next) {
    block->guard = guard;
    block->size = size;
    block->check = guard ^ ~size;
    block->next = next;
}

void ensureInitialised() {
    if (!dosLibrary.heap.initialised) heapReset(DEFAULT_HEAP_CAPACITY);
}

size_t blockSizeFor(size_t bytes) {
    return (bytes + sizeof(BlockHeader) + GRANULE - 1) / GRANULE * GRANULE;
}

// The block whose payload is `pointer`, or nullptr when it is not one of ours.
BlockHeader* headerOf(void* pointer) {
    HeapState& heap = dosLibrary.heap;
    auto* p = static_cast<uint8_t*>(pointer);
    if (p < heap.arena + sizeof(BlockHeader) || p >= heap.arena + heap.capacity) return nullptr;
    if ((p - heap.arena) % GRANULE != 0) return nullptr;
    auto* block = reinterpret_cast<BlockHeader*>(p - sizeof(BlockHeader));
    if (block->guard != GUARD_USED || block->check != (GUARD_USED ^ ~block->size)) return nullptr;
    return block;
}

// Inserts a free block into the sorted list, merging it with free neighbours.
void releaseBlock(BlockHeader* block) {
    HeapState& heap = dosLibrary.heap;
    uint32_t offset = offsetOf(block);
    uint32_t size = block->size;
    uint32_t previous = HEAP_NO_BLOCK;
    uint32_t next = heap.firstFree;
    while (next != HEAP_NO_BLOCK && next < offset) {
        previous = next;
        next = at(next)->next;
    }
    if (next != HEAP_NO_BLOCK && offset + size == next) {   // merge with the block after
        size += at(next)->size;
        next = at(next)->next;
    }
    if (previous != HEAP_NO_BLOCK && previous + at(previous)->size == offset) {   // and before
        stamp(at(previous), GUARD_FREE, at(previous)->size + size, next);
        return;
    }
    stamp(block, GUARD_FREE, size, next);
    if (previous == HEAP_NO_BLOCK)
        heap.firstFree = offset;
    else
        at(previous)->next = offset;
}

}  // namespace

void heapReset(size_t bytes) {
    HeapState& heap = dosLibrary.heap;
    if (bytes > DEFAULT_HEAP_CAPACITY) bytes = DEFAULT_HEAP_CAPACITY;
    heap.capacity = bytes / GRANULE * GRANULE;
    if (heap.capacity < 2 * GRANULE) heap.capacity = 0;   // not even one header and one granule
    heap.initialised = true;
    heap.firstFree = HEAP_NO_BLOCK;
    if (heap.capacity) {
        stamp(at(0), GUARD_FREE, uint32_t(heap.capacity), HEAP_NO_BLOCK);
        heap.firstFree = 0;
    }
}

void* heapAllocate(size_t bytes) {
    HeapState& heap = dosLibrary.heap;
    ensureInitialised();
    if (bytes == 0) bytes = 1;
    if (bytes > heap.capacity || allocationFailureInjected()) return nullptr;
    uint32_t wanted = uint32_t(blockSizeFor(bytes));
    uint32_t previous = HEAP_NO_BLOCK;
    for (uint32_t offset = heap.firstFree; offset != HEAP_NO_BLOCK; offset = at(offset)->next) {
        BlockHeader* block = at(offset);
        if (block->size >= wanted) {
            uint32_t next = block->next;
            if (block->size - wanted >= 2 * GRANULE) {   // split; the rest stays in the list
                uint32_t rest = offset + wanted;
                stamp(at(rest), GUARD_FREE, block->size - wanted, next);
                next = rest;
            } else {
                wanted = block->size;
            }
            if (previous == HEAP_NO_BLOCK)
                heap.firstFree = next;
            else
                at(previous)->next = next;
            stamp(block, GUARD_USED, wanted, uint32_t(bytes));
            return heap.arena + offset + sizeof(BlockHeader);
        }
        previous = offset;
    }
    return nullptr;
}

void* heapAllocateZeroed(size_t bytes) {
    void* block = heapAllocate(bytes);
    if (block) std::memset(block, 0, bytes);
    return block;
}

void heapFree(void* pointer) {
    if (!pointer) return;
    BlockHeader* block = headerOf(pointer);
    if (block) releaseBlock(block);   // a foreign or doubly freed pointer is left to heapVerify
}

void* heapResize(void* pointer, size_t bytes) {
    HeapState& heap = dosLibrary.heap;
    if (!pointer) return heapAllocate(bytes);
    BlockHeader* block = headerOf(pointer);
    if (!block) return nullptr;
    if (bytes == 0) bytes = 1;
    uint32_t wanted = uint32_t(blockSizeFor(bytes));
    if (bytes <= heap.capacity && wanted <= block->size) {   // shrink in place, freeing the tail
        if (block->size - wanted >= 2 * GRANULE) {
            uint32_t rest = offsetOf(block) + wanted;
            stamp(at(rest), GUARD_FREE, block->size - wanted, HEAP_NO_BLOCK);
            stamp(block, GUARD_USED, wanted, uint32_t(bytes));
            releaseBlock(at(rest));
        } else {
            block->next = uint32_t(bytes);
        }
        return pointer;
    }
    void* moved = heapAllocate(bytes);
    if (!moved) return nullptr;
    std::memcpy(moved, pointer, block->next);
    heapFree(pointer);
    return moved;
}

char* heapDuplicate(std::string_view text) {
    auto* copy = static_cast<char*>(heapAllocate(text.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

int heapVerify() {
    HeapState& heap = dosLibrary.heap;
    ensureInitialised();
    uint32_t expectedFree = heap.firstFree;
    uint32_t offset = 0;
    bool previousFree = false;
    while (offset < heap.capacity) {
        BlockHeader* block = at(offset);
        bool isFree = block->guard == GUARD_FREE;
        if (!isFree && block->guard != GUARD_USED) return 1;             // guard overwritten
        if (block->check != (block->guard ^ ~block->size)) return 2;     // size overwritten
        if (block->size < GRANULE || block->size % GRANULE || block->size > heap.capacity - offset)
            return 3;
        if (isFree) {
            if (offset != expectedFree) return 4;   // a free block the list does not hold
            if (previousFree) return 5;             // two free neighbours were not merged
            expectedFree = block->next;
        } else if (block->next == 0 || block->next > block->size - sizeof(BlockHeader)) {
            return 6;
        }
        previousFree = isFree;
        offset += block->size;
    }
    if (offset != heap.capacity) return 3;
    if (expectedFree != HEAP_NO_BLOCK) return 4;         // the list names more than the walk found
    return 0;
}

size_t heapFreeBytes() {
    HeapState& heap = dosLibrary.heap;
    ensureInitialised();
    size_t total = 0;
    for (uint32_t offset = heap.firstFree; offset != HEAP_NO_BLOCK; offset = at(offset)->next)
        total += at(offset)->size - sizeof(BlockHeader);
    return total;
}

size_t heapLargestFree() {
    HeapState& heap = dosLibrary.heap;
    ensureInitialised();
    size_t largest = 0;
    for (uint32_t offset = heap.firstFree; offset != HEAP_NO_BLOCK; offset = at(offset)->next)
        if (at(offset)->size - sizeof(BlockHeader) > largest)
            largest = at(offset)->size - sizeof(BlockHeader);
    return largest;
}

size_t heapCapacity() {
    ensureInitialised();
    return dosLibrary.heap.capacity;
}

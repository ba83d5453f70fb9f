// Environment blocks as DOS memory: allocating a block by the environment policy, freeing,
// copying with its flags, and growing or shrinking the shell's environment (moving it when
// the policy allows and it cannot grow in place).
#include "environment.h"

#include "dos/dos_call.h"
#include "dos/dos_memory.h"
#include "dos/far_memory.h"
#include "dos/library_state.h"

namespace {

// Gives environment blocks their life as DOS memory: they are allocated by the policy bits in
// dosLibrary, copied, resized and released. Growing first tries the block where it stands and
// then, if the policy permits, goes through envCopyBlock, which allocates, copies and frees in
// that order, so a failed allocation leaves the old block as it was. The shared state is the
// environment word of the shell's PSP, which has to follow a block that moves and drop one that is
// freed.
uint16_t policyStrategy() {
    switch (dosLibrary.environmentPolicy & ENV_FIT_FIELD) {
    case ENV_FIT_FIRST: return 0;
    case ENV_FIT_LAST: return 2;
    // Neither bit and both bits (0 and 18h) mean best fit.
    default: return 1;
    }
}

// Four zero bytes cover the terminator at offset 0 and the trailer count word at 1, so
// envBytesUsed answers 3 for a fresh block.
void writeEmptyEnvironment(uint16_t segment) { farMemSet({segment, 0}, 0, 4); }

}  // namespace

uint16_t envAllocateBlock(uint32_t bytes) {
    if (bytes == 0) return 0;
    uint16_t paragraphs = bytesToParagraphs(bytes);
    uint16_t strategy = policyStrategy();
    uint16_t segment = 0;
    if (dosLibrary.environmentPolicy & ENV_UPPER_MEMORY_FIRST)
        segment = allocateDosMemory(paragraphs, uint16_t(strategy | ALLOC_UPPER_ONLY));
    if (!segment) segment = allocateDosMemory(paragraphs, strategy);
    if (segment) writeEmptyEnvironment(segment);
    return segment;
}

void envFreeBlock(uint16_t segment) {
    if (!segment) return;
    setMcbOwner(uint16_t(segment - 1), ownPsp());
    releaseDosBlock(segment);
    if (currentEnvironment() == segment) setCurrentEnvironment(0);
}

uint16_t envCopyBlock(uint16_t source, uint16_t flags, uint32_t target) {
    checkMemoryChain();
    uint16_t from = envResolve(source);
    if (!from) return 0;
    uint16_t to = 0;
    if (flags & ENVCOPY_ALLOCATE) {
        uint32_t size = target;
        if (flags & ENVCOPY_SIZE_USED) {
            size = envBytesUsed(from);
        } else if (flags & ENVCOPY_ADD_USED) {
            // Here target is the room wanted on top: 256 with 300 used gives 556, which allocates
            // 35 paragraphs or 560 bytes.
            size = target + envBytesUsed(from);
            if (size > 0xFFFF) return 0;
        }
        to = envAllocateBlock(size);
        if (!to) return 0;
    } else {
        to = envResolve(uint16_t(target));
        if (!to || to == from) return 0;
    }
    if (flags & ENVCOPY_CONTENTS) {
        uint16_t fromBytes = dosBlockBytes(from);
        uint16_t toBytes = dosBlockBytes(to);
        farMemMove({to, 0}, {from, 0}, fromBytes < toBytes ? fromBytes : toBytes);
    } else if (flags & ENVCOPY_CLEAR_TARGET) {
        writeEmptyEnvironment(to);
    }
    if (flags & ENVCOPY_FREE_SOURCE) {
        // The moved block becomes the current environment before the old one goes.
        if (source == 0 && currentEnvironment() == from) setCurrentEnvironment(to);
        envFreeBlock(from);
    }
    checkMemoryChain();
    return to;
}

uint16_t envSetSize(uint16_t segment, uint32_t bytes) {
    checkMemoryChain();
    if (bytes == 0) {
        envFreeBlock(envResolve(segment));
        checkMemoryChain();
        return 0;
    }
    uint16_t current = envResolve(segment);
    uint32_t size = dosBlockBytes(current);
    if (bytes < size) {
        // Without truncation a request stops at the bytes in use: 100 asked with 300 used resizes
        // to 19 paragraphs.
        if (!(dosLibrary.environmentPolicy & ENV_ALLOW_TRUNCATE) && bytes < envBytesUsed(current))
            bytes = envBytesUsed(current);
        resizeDosBlock(current, bytesToParagraphs(bytes));   // a refusal leaves it as it was
        checkMemoryChain();
        return current;
    }
    if (bytes == size) return current;
    if (current == 0) {
        uint16_t created = envAllocateBlock(bytes);
        if (created) setCurrentEnvironment(created);
        checkMemoryChain();
        return created;
    }
    if (resizeDosBlock(current, bytesToParagraphs(bytes)) == 0) {
        checkMemoryChain();
        return current;
    }
    if (!(dosLibrary.environmentPolicy & ENV_RELOCATE_ON_GROW)) return 0;
    // The unresolved segment is passed on, since envCopyBlock moves the PSP's environment word
    // only for a source of 0.
    return envCopyBlock(segment, ENVCOPY_ALLOCATE | ENVCOPY_CONTENTS | ENVCOPY_FREE_SOURCE, bytes);
}

uint16_t envResizeBy(uint16_t segment, int32_t delta) {
    uint16_t size = dosBlockBytes(envResolve(segment));
    if (delta == 0) return size;
    int32_t wanted = int32_t(size) + delta;
    // A shrink past zero becomes size 0, which makes envSetSize free the block.
    if (wanted < 0) wanted = 0;
    if (wanted > 0xFFFF) wanted = 0xFFFF;
    return envSetSize(segment, uint32_t(wanted));
}

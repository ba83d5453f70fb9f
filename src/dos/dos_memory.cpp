// The DOS memory arena seen through INT 21h: the control-block chain, allocation with a
// strategy and upper-memory mode that is put back afterwards, and the checks that end the
// shell when the chain or the heap is damaged.
#include "dos_memory.h"

#include <cstdlib>
#include <cstring>

#include "dos/dos_call.h"
#include "dos/heap.h"
#include "dos/library_state.h"
#include "dos/swap_mode.h"
#include "kernel/console/console.h"
#include "kernel/memory/arena.h"

namespace {

Registers callWith(uint16_t ax, uint16_t bx = 0, uint16_t es = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.es = es;
    return r;
}

void consoleText(const char* text) {
    kernel::screenWrite(reinterpret_cast<const uint8_t*>(text), uint32_t(std::strlen(text)));
}

[[noreturn]] void endShell() {
    // The handler goes first so that it can do its own ending; if none is set, or it returns,
    // std::exit still ends the program.
    if (dosLibrary.shellEndHandler) dosLibrary.shellEndHandler(DAMAGE_EXIT_CODE);
    std::exit(DAMAGE_EXIT_CODE);
}

uint16_t reportRunaway(void*, uint16_t header) {
    // True when the next header would lie beyond segment FFFFh. For a header at 9000h the limit is
    // 6FFFh paragraphs, as 9000h + 6FFFh + 1 is 10000h. A sound block returns 0, which lets the
    // walk go on.
    if (mcbParagraphs(header) >= uint16_t(0xFFFF - header)) {
        consoleText("\r\nMemory Chain corrupted!\r\n\aPress any key to terminate application\r\n\a");
        kernel::readKeyboard();
        endShell();
    }
    return 0;
}

uint16_t sameHeader(void* argument, uint16_t header) {
    // A match returns 1, which stops the walk and becomes the result of isMemoryBlock.
    return header == *static_cast<uint16_t*>(argument) ? 1 : 0;
}

// 5802h with carry set before the call, so that a DOS without the service is noticed.
bool readUpperMemoryLink(bool& linked) {
    Registers r = callWith(0x5802);
    kernel::setCarry(r, true);
    // Carry is tested as well because dosCall returns AX, which could be 0 with carry still set.
    // On failure linked keeps the caller's value.
    if (dosCall(r) != 0 || kernel::carry(r)) return false;
    linked = kernel::low(r.ax) != 0;
    return true;
}

}  // namespace

char mcbSignature(uint16_t header) { return char(kernel::readByte(header, kernel::MCB_SIGNATURE)); }
uint16_t mcbOwner(uint16_t header) { return kernel::readWord(header, kernel::MCB_OWNER); }
void setMcbOwner(uint16_t header, uint16_t owner) {
    kernel::writeWord(header, kernel::MCB_OWNER, owner);
}
uint16_t mcbParagraphs(uint16_t header) { return kernel::readWord(header, kernel::MCB_SIZE); }

uint16_t firstMemoryBlock() {
    Registers r = callWith(0x5200);
    dosCall(r);
    uint16_t segment = r.es;
    uint16_t offset = r.bx;
    // The first header's segment is the word just before ES:BX. An offset below 2 would wrap, so
    // the same address is written one paragraph lower: 0080:0000 becomes 007F:0010, and the word
    // is read at 007F:000E.
    if (offset < 2) {
        segment -= 1;
        offset += 16;
    }
    return kernel::readWord(segment, uint16_t(offset - 2));
}

uint16_t nextMemoryBlock(uint16_t header) {
    // The last block ('Z') and a damaged header both give 0, so a caller who must tell them apart
    // checks the signature itself, as walkMemoryChain does.
    if (mcbSignature(header) != 'M') return 0;
    // The extra 1 is the header's own paragraph: a header at 1000h with 20h paragraphs is followed
    // by one at 1021h.
    return uint16_t(header + mcbParagraphs(header) + 1);
}

uint16_t walkMemoryChain(uint16_t start, MemoryBlockCallback callback, void* argument) {
    bool relink = false;
    if (dosVersion().major >= 5) {
        bool linked = true;
        // Upper blocks are in the chain only while linked. relink is set only if this call did the
        // linking, so a link that was already on stays on.
        if (readUpperMemoryLink(linked) && !linked) relink = setUpperMemoryLink(1) == 0;
    }
    // Stays FFFFh if the loop leaves on a bad signature or a wrapped address. 0 means the end was
    // reached, and any other value is the callback's answer.
    uint16_t result = 0xFFFF;
    uint16_t header = start ? start : firstMemoryBlock();
    for (;;) {
        char signature = mcbSignature(header);
        if (signature != 'M' && signature != 'Z') break;
        uint16_t answer = callback(argument, header);
        if (answer) {
            result = answer;
            break;
        }
        if (signature == 'Z') {
            result = 0;
            break;
        }
        uint16_t next = nextMemoryBlock(header);
        if (next <= header) break;   // wrapped around the address space: a broken chain
        header = next;
    }
    if (relink) setUpperMemoryLink(0);
    return result;
}

// Gives 1 when found, 0 when the whole chain was walked without a match and FFFFh when the chain
// is broken, so compare with 1.
uint16_t isMemoryBlock(uint16_t header) { return walkMemoryChain(0, sameHeader, &header); }

uint16_t dosBlockBytes(uint16_t segment) {
    if (segment == 0) return 0;
    uint16_t paragraphs = mcbParagraphs(uint16_t(segment - 1));
    // 4096 paragraphs are 65536 bytes, which would wrap to 0 in 16 bits, so the result stops at
    // FFFFh; 4095 still gives 65520.
    return paragraphs >= 4096 ? 0xFFFF : uint16_t(paragraphs * 16);
}

uint16_t allocateDosMemory(uint16_t paragraphs, uint16_t mode) {
    // A request for FFFFh paragraphs cannot be met, so DOS fails it and returns the largest free
    // block in BX. A query result is therefore a size in paragraphs, not a segment.
    if (mode & ALLOC_QUERY)
        paragraphs = 0xFFFF;
    else if (paragraphs == 0)
        return 0;

    bool unlink = false;
    if (mode & (ALLOC_UPPER_ONLY | ALLOC_UPPER_FIRST)) {
        bool linked = false;
        if (!readUpperMemoryLink(linked))
            mode &= ALLOC_STRATEGY_MASK;   // no upper-memory services: conventional memory only
        else if (!linked)
            unlink = setUpperMemoryLink(1) == 0;
    }

    bool restore = false;
    uint16_t oldStrategy = 0;
    uint16_t result = 0;
    if ((mode & ALLOC_STRATEGY_MASK) != ALLOC_KEEP_STRATEGY) {
        Registers r = callWith(0x5800);
        // Without the old strategy nothing could be restored, so the request is given up and the
        // link undone first.
        if (dosCall(r) != 0) {
            if (unlink) setUpperMemoryLink(0);
            return 0;
        }
        oldStrategy = r.ax;
        restore = true;
        // ALLOC_QUERY is this function's own flag and must not reach DOS as part of the strategy.
        setAllocationStrategy(uint16_t(mode & ~ALLOC_QUERY));
    }

    Registers r = callWith(0x4800, paragraphs);
    if (dosCall(r) == 0) {
        result = r.ax;
        uint16_t ownHeader = uint16_t(ownPsp() - 1);
        // The header lies one paragraph below the segment DOS returns. Copying the 8-byte name
        // from the shell's own header labels the new block like the shell.
        std::memcpy(kernel::hostAddress(uint16_t(result - 1), kernel::MCB_NAME),
                    kernel::hostAddress(ownHeader, kernel::MCB_NAME), 8);
    } else if (mode & ALLOC_QUERY) {
        result = r.bx;
    }

    // Strategy and link are system-wide, so both are put back whether or not the allocation
    // worked.
    if (restore) setAllocationStrategy(oldStrategy);
    if (unlink) setUpperMemoryLink(0);
    return result;
}

uint16_t allocateSystemBlock(uint32_t bytes, uint16_t mode) {
    uint16_t segment = allocateDosMemory(bytesToParagraphs(bytes), mode);
    // A query returns a size, and writing an owner at size - 1 would damage unrelated memory.
    if (segment && !(mode & ALLOC_QUERY)) setMcbOwner(uint16_t(segment - 1), kernel::OWNER_DOS);
    return segment;
}

uint16_t allocateShellBlock(uint32_t bytes, uint16_t mode) {
    if (dosLibrary.swapMode == SWAP_UNAVAILABLE)
        return allocateDosMemory(bytesToParagraphs(bytes), mode);
    // A block owned by DOS is not freed when the shell's process ends, unlike one owned by its
    // PSP.
    return allocateSystemBlock(bytes, mode);
}

uint16_t releaseDosBlock(uint16_t segment) {
    Registers r = callWith(0x4900, 0, segment);
    return dosCall(r);
}

uint16_t releaseShellBlock(uint16_t segment) {
    // Takes the block back from the DOS owner before freeing it. Segment 0 is skipped since its
    // header would be at FFFFh.
    if (segment) setMcbOwner(uint16_t(segment - 1), ownPsp());
    return releaseDosBlock(segment);
}

uint16_t resizeDosBlock(uint16_t segment, uint16_t paragraphs) {
    // Failure is a plain 1 here, not the DOS error code.
    if (segment == 0) return 1;
    Registers r = callWith(0x4A00, paragraphs, segment);
    return dosCall(r) ? 1 : 0;
}

uint16_t getAllocationStrategy() {
    Registers r = callWith(0x5800);
    // A failure gives 0, which is also the code of the first-fit strategy, so the two look alike.
    return dosCall(r) ? 0 : r.ax;
}

uint16_t setAllocationStrategy(uint16_t strategy) {
    Registers r = callWith(0x5801, strategy);
    return dosCall(r);
}

uint16_t getUpperMemoryLink() {
    bool linked = false;
    // 0 covers both an unlinked upper memory and a DOS without the service.
    return readUpperMemoryLink(linked) && linked ? 1 : 0;
}

uint16_t setUpperMemoryLink(uint16_t on) {
    Registers r = callWith(0x5803, on ? 1 : 0);
    return dosCall(r);
}

void checkMemoryChain() {
    // The walk runs only if the counter stood at 1. It is 0 during the walk, so a check made from
    // inside does not start another one, and any other starting value switches the check off.
    if (--dosLibrary.chainCheckNesting == 0) walkMemoryChain(0, reportRunaway, nullptr);
    ++dosLibrary.chainCheckNesting;
}

void checkHeap() {
    if (heapVerify() == 0) return;
    consoleText("\r\nHeap corrupted\r\nPress any key to terminate application\r\n");
    kernel::readKeyboard();
    consoleText("\r\nHeap corrupted\r\n");
    endShell();
}

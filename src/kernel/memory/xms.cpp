// The XMS driver. Extended-memory blocks are kept in a handle table in the kernel (programs see
// only the handle numbers) and placed first-fit in KB units above the HMA. Errors are the
// driver's own codes in BL with AX = 0, as XMS 3.0 defines them.
#include "kernel/memory/xms.h"

#include <cstring>

#include "kernel/cpu/cpu.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/dos_errors.h"
#include "kernel/memory/arena.h"
#include "kernel/memory/extended_memory.h"

namespace kernel {

namespace {

// The XMS 3.0 error codes.
constexpr uint8_t XMS_NOT_IMPLEMENTED = 0x80;
constexpr uint8_t XMS_HMA_IN_USE = 0x91;
constexpr uint8_t XMS_HMA_NOT_ALLOCATED = 0x93;
constexpr uint8_t XMS_A20_STILL_ENABLED = 0x94;
constexpr uint8_t XMS_NO_MEMORY = 0xA0;
constexpr uint8_t XMS_NO_HANDLES = 0xA1;
constexpr uint8_t XMS_INVALID_HANDLE = 0xA2;
constexpr uint8_t XMS_INVALID_SOURCE_HANDLE = 0xA3;
constexpr uint8_t XMS_INVALID_SOURCE_OFFSET = 0xA4;
constexpr uint8_t XMS_INVALID_DEST_HANDLE = 0xA5;
constexpr uint8_t XMS_INVALID_DEST_OFFSET = 0xA6;
constexpr uint8_t XMS_INVALID_LENGTH = 0xA7;
constexpr uint8_t XMS_NOT_LOCKED = 0xAA;
constexpr uint8_t XMS_LOCKED = 0xAB;
constexpr uint8_t XMS_LOCK_OVERFLOW = 0xAC;
constexpr uint8_t XMS_SMALLER_UMB = 0xB0;
constexpr uint8_t XMS_NO_UMB = 0xB1;
constexpr uint8_t XMS_INVALID_UMB = 0xB2;

constexpr uint32_t FIRST_BLOCK_KB = HIGH_MEMORY_END / 1024;   // blocks start above the HMA

struct ExtendedBlock {
    bool used = false;
    uint32_t startKilobytes = 0;   // linear address / 1024
    uint32_t sizeKilobytes = 0;
    uint8_t locks = 0;
};
ExtendedBlock blocks[XMS_HANDLE_COUNT];

bool hmaAllocated = false;
bool globalA20 = false;
uint32_t localA20 = 0;

constexpr uint16_t MAX_UMBS = 16;
uint16_t umbSegments[MAX_UMBS];
uint16_t umbCount = 0;

uint32_t endKilobytes() { return memoryTop() / 1024; }

// Handles are the table index plus one, so that 0 stays "conventional memory" in a move.
ExtendedBlock* blockOf(uint16_t handle) {
    if (handle == 0 || handle > XMS_HANDLE_COUNT || !blocks[handle - 1].used) return nullptr;
    return &blocks[handle - 1];
}

// The free gap of at least `kilobytes` that starts lowest (at a multiple of `align` KB),
// skipping block `ignore`; false when none. `largest` and `total` describe every gap.
bool findGap(uint32_t kilobytes, const ExtendedBlock* ignore, uint32_t& start, uint32_t* largest,
             uint32_t* total, uint32_t align = 1) {
    bool found = false;
    uint32_t biggest = 0, sum = 0;
    uint32_t at = FIRST_BLOCK_KB;
    for (;;) {
        // The used block that starts lowest at or above `at`.
        const ExtendedBlock* next = nullptr;
        for (const ExtendedBlock& block : blocks)
            if (block.used && &block != ignore && block.sizeKilobytes &&
                block.startKilobytes >= at && (!next || block.startKilobytes < next->startKilobytes))
                next = &block;
        uint32_t gapEnd = next ? next->startKilobytes : endKilobytes();
        uint32_t gap = gapEnd > at ? gapEnd - at : 0;
        if (gap > biggest) biggest = gap;
        sum += gap;
        uint32_t aligned = (at + align - 1) / align * align;
        if (!found && gapEnd >= aligned && gapEnd - aligned >= kilobytes) {
            found = true;
            start = aligned;
        }
        if (!next) break;
        at = next->startKilobytes + next->sizeKilobytes;
    }
    if (largest) *largest = biggest;
    if (total) *total = sum;
    return found;
}

uint16_t freeHandles() {
    uint16_t count = 0;
    for (const ExtendedBlock& block : blocks) count += block.used ? 0 : 1;
    return count;
}

void fail(Registers& r, uint8_t error) {
    r.ax = 0;
    setLow(r.bx, error);
}
void succeed(Registers& r) {
    r.ax = 1;
    setLow(r.bx, 0);
}

uint8_t allocateBlock(uint32_t kilobytes, uint32_t align, uint16_t& handle) {
    ExtendedBlock* slot = nullptr;
    for (ExtendedBlock& block : blocks)
        if (!block.used) {
            slot = &block;
            break;
        }
    if (!slot) return XMS_NO_HANDLES;
    uint32_t start = FIRST_BLOCK_KB;
    if (kilobytes && !findGap(kilobytes, nullptr, start, nullptr, nullptr, align))
        return XMS_NO_MEMORY;
    *slot = {true, start, kilobytes, 0};
    std::memset(memory + start * 1024, 0, size_t(kilobytes) * 1024);
    handle = uint16_t(slot - blocks + 1);
    return 0;
}

uint8_t reallocateBlock(ExtendedBlock* block, uint32_t kilobytes, uint32_t align) {
    if (kilobytes > block->sizeKilobytes) {
        uint32_t start = 0;
        if (!findGap(kilobytes, block, start, nullptr, nullptr, align)) return XMS_NO_MEMORY;
        // The block's own place counts as free, so `start` may overlap where it is now.
        std::memmove(memory + start * 1024, memory + block->startKilobytes * 1024,
                     size_t(block->sizeKilobytes) * 1024);
        std::memset(memory + (start + block->sizeKilobytes) * 1024, 0,
                    size_t(kilobytes - block->sizeKilobytes) * 1024);
        block->startKilobytes = start;
    }
    block->sizeKilobytes = kilobytes;
    return 0;
}

// 09h and 89h: a handle in DX.
void allocate(Registers& r, uint32_t kilobytes) {
    uint16_t handle = 0;
    if (uint8_t error = allocateBlock(kilobytes, 1, handle)) return fail(r, error);
    r.dx = handle;
    succeed(r);
}

// 0Fh and 8Fh: the block keeps its contents; it moves when it cannot grow where it is.
void reallocate(Registers& r, uint32_t kilobytes) {
    ExtendedBlock* block = blockOf(r.dx);
    if (!block) return fail(r, XMS_INVALID_HANDLE);
    if (block->locks) return fail(r, XMS_LOCKED);
    if (uint8_t error = reallocateBlock(block, kilobytes, 1)) return fail(r, error);
    succeed(r);
}

// 0Bh: the move structure at DS:SI. Handle 0 means a real-mode seg:off in the offset field.
void move(Registers& r) {
    const uint8_t* m = hostAddress(r.ds, r.si);
    uint32_t length, sourceOffset, destOffset;
    uint16_t source, dest;
    std::memcpy(&length, m, 4);
    std::memcpy(&source, m + 4, 2);
    std::memcpy(&sourceOffset, m + 6, 4);
    std::memcpy(&dest, m + 10, 2);
    std::memcpy(&destOffset, m + 12, 4);
    if (length & 1) return fail(r, XMS_INVALID_LENGTH);
    auto place = [&](uint16_t handle, uint32_t offset, uint8_t badHandle, uint8_t badOffset,
                     uint8_t*& bytes) -> uint8_t {
        if (handle == 0) {
            uint32_t linear = linearAddress(uint16_t(offset >> 16), uint16_t(offset));
            if (linear > MEMORY_SIZE || length > MEMORY_SIZE - linear) return badOffset;
            bytes = memory + linear;
            return 0;
        }
        const ExtendedBlock* block = blockOf(handle);
        if (!block) return badHandle;
        uint32_t size = block->sizeKilobytes * 1024;
        if (offset > size) return badOffset;
        if (length > size - offset) return XMS_INVALID_LENGTH;
        bytes = memory + block->startKilobytes * 1024 + offset;
        return 0;
    };
    uint8_t* from = nullptr;
    uint8_t* to = nullptr;
    if (uint8_t e = place(source, sourceOffset, XMS_INVALID_SOURCE_HANDLE,
                          XMS_INVALID_SOURCE_OFFSET, from))
        return fail(r, e);
    if (uint8_t e = place(dest, destOffset, XMS_INVALID_DEST_HANDLE, XMS_INVALID_DEST_OFFSET, to))
        return fail(r, e);
    std::memmove(to, from, length);
    // The bytes may land on code that already ran.
    uint32_t linear = uint32_t(to - memory);
    invalidateCode(linear, linear + length);
    succeed(r);
}

void updateA20() { setA20(globalA20 || localA20 > 0); }

// 10h: a block from the arena's upper part, owned by DOS so that no program's end frees it.
void requestUmb(Registers& r) {
    if (umbCount >= MAX_UMBS) {
        r.dx = 0;
        return fail(r, XMS_NO_UMB);
    }
    bool linked = getUpperMemoryLink();
    uint16_t strategy = getAllocationStrategy();
    if (setUpperMemoryLink(true) != DOS_OK) {
        r.dx = 0;
        return fail(r, XMS_NO_UMB);
    }
    setAllocationStrategy(STRATEGY_UPPER_ONLY | STRATEGY_FIRST_FIT);
    uint16_t segment = 0, largest = 0;
    uint16_t error = allocateMemory(r.dx, segment, largest);
    setAllocationStrategy(strategy);
    setUpperMemoryLink(linked);
    if (error) {
        r.dx = largest;
        return fail(r, largest ? XMS_SMALLER_UMB : XMS_NO_UMB);
    }
    MemoryControlBlock header = loadMcb(uint16_t(segment - 1));
    header.owner = OWNER_DOS;
    std::memcpy(header.name, "UMB\0\0\0\0\0", 8);
    storeMcb(uint16_t(segment - 1), header);
    umbSegments[umbCount++] = segment;
    r.ax = 1;
    r.bx = segment;
    r.dx = header.size;
}

int umbIndex(uint16_t segment) {
    for (uint16_t i = 0; i < umbCount; ++i)
        if (umbSegments[i] == segment) return i;
    return -1;
}

void releaseUmb(Registers& r) {
    int index = umbIndex(r.dx);
    if (index < 0) return fail(r, XMS_INVALID_UMB);
    freeMemory(r.dx);
    umbSegments[index] = umbSegments[--umbCount];
    succeed(r);
}

void reallocateUmb(Registers& r) {
    if (umbIndex(r.dx) < 0) return fail(r, XMS_INVALID_UMB);
    uint16_t largest = 0;
    if (resizeMemory(r.dx, r.bx, largest) != DOS_OK) {
        r.dx = largest;
        return fail(r, largest ? XMS_SMALLER_UMB : XMS_NO_UMB);
    }
    succeed(r);
}

uint16_t clip16(uint32_t value) { return value > 0xFFFF ? 0xFFFF : uint16_t(value); }

void xmsEntry(Registers& r) {
    switch (high(r.ax)) {
    case 0x00:   // version
        r.ax = XMS_VERSION;
        r.bx = XMS_DRIVER_REVISION;
        r.dx = 1;   // the HMA exists
        return;
    case 0x01:   // request the HMA
        if (hmaAllocated) return fail(r, XMS_HMA_IN_USE);
        hmaAllocated = true;
        return succeed(r);
    case 0x02:   // release the HMA
        if (!hmaAllocated) return fail(r, XMS_HMA_NOT_ALLOCATED);
        hmaAllocated = false;
        return succeed(r);
    case 0x03:   // global enable A20
        globalA20 = true;
        updateA20();
        return succeed(r);
    case 0x04:   // global disable A20
        globalA20 = false;
        updateA20();
        if (a20Enabled()) return fail(r, XMS_A20_STILL_ENABLED);
        return succeed(r);
    case 0x05:   // local enable A20
        ++localA20;
        updateA20();
        return succeed(r);
    case 0x06:   // local disable A20
        if (localA20) --localA20;
        updateA20();
        if (a20Enabled()) return fail(r, XMS_A20_STILL_ENABLED);
        return succeed(r);
    case 0x07:   // query A20
        r.ax = a20Enabled() ? 1 : 0;
        setLow(r.bx, 0);
        return;
    case 0x08:
    case 0x88: {  // query free extended memory (88h: in 32-bit registers)
        uint32_t start = 0, largest = 0, total = 0;
        findGap(0, nullptr, start, &largest, &total);
        if (high(r.ax) == 0x88) {
            writeCpuRegister32(Register32::Eax, largest);
            writeCpuRegister32(Register32::Edx, total);
            writeCpuRegister32(Register32::Ecx, memoryTop() - 1);
            r.ax = uint16_t(largest);
            r.dx = uint16_t(total);
            r.cx = uint16_t(memoryTop() - 1);
        } else {
            r.ax = clip16(largest);
            r.dx = clip16(total);
        }
        setLow(r.bx, largest ? 0 : XMS_NO_MEMORY);
        return;
    }
    case 0x09:   // allocate a block of DX KB
        return allocate(r, r.dx);
    case 0x89:   // allocate a block of EDX KB
        return allocate(r, readCpuRegister32(Register32::Edx));
    case 0x0A: {  // free a block
        ExtendedBlock* block = blockOf(r.dx);
        if (!block) return fail(r, XMS_INVALID_HANDLE);
        if (block->locks) return fail(r, XMS_LOCKED);
        *block = {};
        return succeed(r);
    }
    case 0x0B:
        return move(r);
    case 0x0C: {  // lock: the block's linear address in DX:BX
        ExtendedBlock* block = blockOf(r.dx);
        if (!block) return fail(r, XMS_INVALID_HANDLE);
        if (block->locks == 0xFF) return fail(r, XMS_LOCK_OVERFLOW);
        ++block->locks;
        uint32_t linear = block->startKilobytes * 1024;
        r.ax = 1;
        r.dx = uint16_t(linear >> 16);
        r.bx = uint16_t(linear);
        return;
    }
    case 0x0D: {  // unlock
        ExtendedBlock* block = blockOf(r.dx);
        if (!block) return fail(r, XMS_INVALID_HANDLE);
        if (!block->locks) return fail(r, XMS_NOT_LOCKED);
        --block->locks;
        return succeed(r);
    }
    case 0x0E:
    case 0x8E: {  // handle information (8Eh: the size in EDX, the free handles in CX)
        bool wide = high(r.ax) == 0x8E;
        ExtendedBlock* block = blockOf(r.dx);
        if (!block) return fail(r, XMS_INVALID_HANDLE);
        r.ax = 1;
        setHigh(r.bx, block->locks);
        if (wide) {
            r.cx = freeHandles();
            writeCpuRegister32(Register32::Edx, block->sizeKilobytes);
            r.dx = uint16_t(block->sizeKilobytes);
        } else {
            setLow(r.bx, uint8_t(freeHandles() > 0xFF ? 0xFF : freeHandles()));
            r.dx = clip16(block->sizeKilobytes);
        }
        return;
    }
    case 0x0F:
        return reallocate(r, r.bx);
    case 0x8F:
        return reallocate(r, readCpuRegister32(Register32::Ebx));
    case 0x10:
        return requestUmb(r);
    case 0x11:
        return releaseUmb(r);
    case 0x12:
        return reallocateUmb(r);
    default:
        return fail(r, XMS_NOT_IMPLEMENTED);
    }
}

}  // namespace

void initialiseXms() {
    for (ExtendedBlock& block : blocks) block = {};
    hmaAllocated = false;
    globalA20 = false;
    localA20 = 0;
    umbCount = 0;
    xmsEntryPoint();
}

FarPointer xmsEntryPoint() { return installNativeFarEntry(xmsEntry); }

bool allocateExtendedBlock(uint32_t kilobytes, uint16_t& handle) {
    return allocateBlock(kilobytes, 4, handle) == 0;
}

bool resizeExtendedBlock(uint16_t handle, uint32_t kilobytes) {
    ExtendedBlock* block = blockOf(handle);
    return block && reallocateBlock(block, kilobytes, 4) == 0;
}

bool freeExtendedBlock(uint16_t handle) {
    ExtendedBlock* block = blockOf(handle);
    if (!block) return false;
    *block = {};
    return true;
}

uint32_t extendedBlockAddress(uint16_t handle) {
    const ExtendedBlock* block = blockOf(handle);
    return block ? block->startKilobytes * 1024 : 0;
}

uint32_t largestExtendedBlock() {
    uint32_t start = 0, largest = 0;
    findGap(0, nullptr, start, &largest, nullptr);
    return largest;
}

XmsFigures xmsFigures() {
    XmsFigures figures;
    uint32_t start = 0;
    findGap(0, nullptr, start, &figures.largestFreeKilobytes, &figures.freeKilobytes);
    figures.totalKilobytes = endKilobytes() - FIRST_BLOCK_KB;
    figures.handlesInUse = uint16_t(XMS_HANDLE_COUNT - freeHandles());
    figures.hmaInUse = hmaAllocated;
    return figures;
}

}  // namespace kernel

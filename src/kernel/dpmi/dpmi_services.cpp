// INT 31h, the DPMI services, for the client that executed it: descriptors (0000h-000Dh), DOS
// memory (0100h-0102h), interrupt and exception vectors (0200h-0205h), real-mode calls
// (0300h-0302h), the version (0400h), memory (0500h-0503h), locking and pages (0600h-0604h,
// 0700h-0703h), physical mappings (0800h-0801h), the virtual interrupt flag (0900h-0902h) and
// the coprocessor (0E00h-0E01h). A failure sets carry with the DPMI 1.0 error code in AX.
#include <cstring>

#include "kernel/cpu/interrupts.h"
#include "kernel/dos_errors.h"
#include "kernel/dpmi/descriptors.h"
#include "kernel/dpmi/host_internal.h"
#include "kernel/memory/arena.h"
#include "kernel/memory/extended_memory.h"
#include "kernel/memory/xms.h"

namespace kernel {

namespace {

// These values reach the client in AX through fail. dosMemoryService also passes on plain DOS
// error codes when the DOS allocator refuses.
constexpr uint16_t UNSUPPORTED_FUNCTION = 0x8001;
constexpr uint16_t DESCRIPTOR_UNAVAILABLE = 0x8011;
constexpr uint16_t LINEAR_MEMORY_UNAVAILABLE = 0x8012;
constexpr uint16_t CALLBACK_UNAVAILABLE = 0x8015;
constexpr uint16_t HANDLE_UNAVAILABLE = 0x8016;
constexpr uint16_t INVALID_VALUE = 0x8021;
constexpr uint16_t INVALID_SELECTOR = 0x8022;
constexpr uint16_t INVALID_HANDLE = 0x8023;

// The state of one INT 31h: a service reads and changes the client's registers through r and only
// notes in the two flags what serveDpmi must still do once the service returns.
struct Call {
    DpmiClient& client;
    ProtectedRegisters& r;
    // Becomes the carry flag in serveDpmi, so a service never touches carry itself.
    bool failed = false;
    bool reloadSegments = false;   // a descriptor changed: the segment registers load anew
};

// Puts the error in AX and keeps the upper half of EAX. It doesn't stop the service, so callers
// return straight after it, mostly with "return fail(...)".
void fail(Call& call, uint16_t error) {
    call.r.eax = (call.r.eax & 0xFFFF0000) | error;
    call.failed = true;
}

uint16_t word(uint32_t value) { return uint16_t(value); }
void setWord(uint32_t& wide, uint16_t value) { wide = (wide & 0xFFFF0000) | value; }
// Joins two 16-bit register halves whatever their upper halves hold: CX 0012h and DX 3456h give
// 00123456h.
uint32_t pair(uint32_t high, uint32_t low) { return (high & 0xFFFF) << 16 | (low & 0xFFFF); }
// Offsets (EDI, EDX ...) as the client's size has them.
uint32_t offsetOf(const Call& call, uint32_t value) { return call.client.big ? value : value & 0xFFFF; }

// Reports the error itself when the descriptor isn't allocated, so a caller has only to return.
bool ownedSelector(Call& call, uint16_t selector) {
    if (descriptorAllocated(selector)) return true;
    fail(call, INVALID_SELECTOR);
    return false;
}

// 0000h-000Dh.
void descriptorService(Call& call, uint8_t function) {
    ProtectedRegisters& r = call.r;
    // BX is a selector for most of these functions, but 0002h takes a real-mode segment in it and
    // 0000h ignores it.
    uint16_t selector = word(r.ebx);
    Descriptor d;
    switch (function) {
    case 0x00: {  // allocate CX descriptors
        uint16_t first = allocateDescriptors(word(r.ecx), call.client.psp);
        if (!first) return fail(call, DESCRIPTOR_UNAVAILABLE);
        // The allocator's descriptors have base 0 and limit 0. A 32-bit client gets them rewritten
        // with the big flag set, stepping the selector by 8 for each entry.
        if (call.client.big)
            for (uint16_t i = 0; i < word(r.ecx); ++i)
                writeDescriptor(uint16_t(first + i * 8), makeDescriptor(0, 0, ACCESS_DATA, true));
        setWord(r.eax, first);
        return;
    }
    case 0x01:  // free
        if (!freeDescriptor(selector)) return fail(call, INVALID_SELECTOR);
        // A segment register may still hold the freed selector; the reload turns it into null.
        call.reloadSegments = true;
        return;
    case 0x02: {  // a descriptor for real-mode segment BX, the same one each time
        // Here BX is a paragraph number, not a selector: B800h gives base B8000h.
        uint32_t base = linearAddress(selector, 0);
        for (uint16_t i = FIRST_ALLOCATED_ENTRY; i < LDT_ENTRIES; ++i) {
            uint16_t candidate = ldtSelector(i);
            // The base alone isn't enough for a match, because the client may have set one of its
            // own descriptors to the same base with another limit. The mark in bit 20 tells the
            // shared ones apart.
            if (descriptorAllocated(candidate) && readDescriptor(candidate, d) &&
                (d.high & 0x00100000) && descriptorBase(d) == base) {
                setWord(r.eax, candidate);
                return;
            }
        }
        uint16_t fresh = allocateDescriptors(1, call.client.psp);
        if (!fresh) return fail(call, DESCRIPTOR_UNAVAILABLE);
        // A limit of FFFFh covers the 64 KB that a real-mode segment reaches.
        d = makeDescriptor(base, 0xFFFF, ACCESS_DATA, false);
        d.high |= 0x00100000;   // the available bit marks these shared descriptors
        writeDescriptor(fresh, d);
        setWord(r.eax, fresh);
        return;
    }
    case 0x03:  // selector increment
        // The table index starts at bit 3 of a selector, so neighbouring entries differ by 8:
        // entries 16 and 17 are 87h and 8Fh.
        setWord(r.eax, 8);
        return;
    case 0x06:  // base in CX:DX
        if (!ownedSelector(call, selector) || !readDescriptor(selector, d)) return;
        setWord(r.ecx, uint16_t(descriptorBase(d) >> 16));
        setWord(r.edx, uint16_t(descriptorBase(d)));
        return;
    case 0x07:  // set the base
        if (!ownedSelector(call, selector) || !readDescriptor(selector, d)) return;
        setDescriptorBase(d, pair(r.ecx, r.edx));
        writeDescriptor(selector, d);
        // The processor works from the copy of a descriptor it took when the segment register was
        // loaded. Without a reload, a register that already holds this selector would go on with
        // the old base.
        call.reloadSegments = true;
        return;
    case 0x08:  // set the limit
        if (!ownedSelector(call, selector) || !readDescriptor(selector, d)) return;
        // The change is made to the local copy d, so a refused limit leaves the table as it was.
        // CX:DX 001F:FFFFh is accepted, 0020:0000h is not, because its low 12 bits are zero.
        if (!setDescriptorLimit(d, pair(r.ecx, r.edx))) return fail(call, INVALID_VALUE);
        writeDescriptor(selector, d);
        call.reloadSegments = true;
        return;
    case 0x09: {  // access rights: CL the access byte, CH's top nibble the flags
        if (!ownedSelector(call, selector) || !readDescriptor(selector, d)) return;
        uint8_t access = uint8_t(r.ecx);
        // The shift also brings in bits from the upper half of ECX; the mask 0Dh below drops them,
        // along with the flag bit between default size and available. CX 40F2h gives access F2h
        // and flags 4, a 32-bit data segment.
        uint8_t flags = uint8_t(r.ecx >> 12);
        // Bit 4 of the access byte is clear for gates, task state segments and LDT descriptors,
        // which this call refuses.
        if (!(access & 0x10)) return fail(call, INVALID_VALUE);   // system descriptors
        setDescriptorAccess(d, access, uint8_t(flags & 0xD));
        writeDescriptor(selector, d);
        call.reloadSegments = true;
        return;
    }
    case 0x0A: {  // a data alias of a code descriptor
        if (!ownedSelector(call, selector) || !readDescriptor(selector, d)) return;
        uint16_t alias = allocateDescriptors(1, call.client.psp);
        if (!alias) return fail(call, DESCRIPTOR_UNAVAILABLE);
        // Clears the three type bits for code, conforming and readable, then sets the one that
        // means writable for data, so access FAh becomes F2h. Base and limit are copied as they
        // are now; later changes to the code descriptor don't reach the alias.
        d.high = (d.high & ~0x00000E00u) | 0x00000200;   // data, writable
        writeDescriptor(alias, d);
        setWord(r.eax, alias);
        return;
    }
    case 0x0B:
    case 0x0C: {  // the eight bytes, to or from ES:(E)DI
        if (!ownedSelector(call, selector)) return;
        uint8_t* bytes = clientBytes(call.client, r.es, r.edi, 8);
        if (!bytes) return fail(call, INVALID_VALUE);
        if (function == 0x0B) {
            readDescriptor(selector, d);
            // Copied bytewise because the client's buffer may lie at any address.
            std::memcpy(bytes, &d.low, 4);
            std::memcpy(bytes + 4, &d.high, 4);
        } else {
            std::memcpy(&d.low, bytes, 4);
            std::memcpy(&d.high, bytes + 4, 4);
            // The same test as in 0009h, seen in the raw descriptor: the access byte sits in bits
            // 8 to 15 of the high half, so its bit 4 is bit 12 here.
            if (!(d.high & 0x1000)) return fail(call, INVALID_VALUE);
            writeDescriptor(selector, d);
            call.reloadSegments = true;
        }
        return;
    }
    case 0x0D:  // a specific descriptor
        if (!allocateSpecificDescriptor(selector, call.client.psp))
            return fail(call, DESCRIPTOR_UNAVAILABLE);
        return;
    default:
        return fail(call, UNSUPPORTED_FUNCTION);
    }
}

// Finds a block by its first selector only; the further selectors of a block over 64 KB don't name
// it. Segment 0 marks a free slot, which is passed over.
DosBlock* dosBlockOf(DpmiClient& client, uint16_t selector) {
    for (DosBlock& block : client.dosBlocks)
        if (block.segment && block.selector == selector) return &block;
    return nullptr;
}

// The descriptors of a DOS block: one per 64 KB, the last one's limit the rest.
void describeDosBlock(const DosBlock& block, uint16_t paragraphs) {
    uint32_t size = uint32_t(paragraphs) * 16;
    for (uint16_t i = 0; i < block.selectors; ++i) {
        uint32_t left = size - i * 0x10000;
        // A block of 1800h paragraphs is 18000h bytes: the first descriptor gets limit FFFFh, the
        // second has 8000h bytes left and gets 7FFFh.
        uint32_t limit = (left > 0x10000 ? 0x10000 : left) - 1;
        writeDescriptor(uint16_t(block.selector + i * 8),
                        makeDescriptor(linearAddress(block.segment, 0) + i * 0x10000, limit,
                                       ACCESS_DATA, false));
    }
}

// 0100h-0102h.
void dosMemoryService(Call& call, uint8_t function) {
    ProtectedRegisters& r = call.r;
    switch (function) {
    case 0x00: {
        uint16_t paragraphs = word(r.ebx);
        DosBlock* slot = nullptr;
        for (DosBlock& block : call.client.dosBlocks)
            if (!block.segment) {
                slot = &block;
                break;
            }
        uint16_t segment = 0, largest = 0;
        // One descriptor for each 1000h paragraphs (64 KB), rounded up: 1000h paragraphs need one,
        // 1001h need two.
        uint16_t count = uint16_t((uint32_t(paragraphs) + 0xFFF) / 0x1000);
        // Checked before anything is allocated, so there is nothing to give back on this path.
        if (!slot || paragraphs == 0) return fail(call, ERROR_NOT_ENOUGH_MEMORY);
        if (uint16_t error = allocateMemory(paragraphs, segment, largest)) {
            // As with the DOS call, BX tells the client the largest block it could have had.
            setWord(r.ebx, largest);
            return fail(call, error);
        }
        uint16_t selector = allocateDescriptors(count, call.client.psp);
        if (!selector) {
            // The block isn't in a slot yet, so it must go back here or the client would have no
            // selector to free it by.
            freeMemory(segment);
            return fail(call, DESCRIPTOR_UNAVAILABLE);
        }
        *slot = {segment, selector, count};
        describeDosBlock(*slot, paragraphs);
        setWord(r.eax, segment);
        setWord(r.edx, selector);
        return;
    }
    case 0x01: {
        DosBlock* block = dosBlockOf(call.client, word(r.edx));
        if (!block) return fail(call, INVALID_SELECTOR);
        // The memory goes first: if DOS refuses, the selectors and the slot stay valid and the
        // client still holds the block.
        if (uint16_t error = freeMemory(block->segment)) return fail(call, error);
        for (uint16_t i = 0; i < block->selectors; ++i) freeDescriptor(uint16_t(block->selector + i * 8));
        *block = {};
        call.reloadSegments = true;
        return;
    }
    case 0x02: {
        DosBlock* block = dosBlockOf(call.client, word(r.edx));
        if (!block) return fail(call, INVALID_SELECTOR);
        uint16_t paragraphs = word(r.ebx);
        uint16_t count = uint16_t((uint32_t(paragraphs) + 0xFFF) / 0x1000);
        uint16_t largest = 0;
        // A block can grow only within the descriptors it got at the start, since the entries
        // after them may be in use. One allocated with two can reach 2000h paragraphs, but not
        // 2001h.
        if (count > block->selectors) return fail(call, ERROR_NOT_ENOUGH_MEMORY);
        if (uint16_t error = resizeMemory(block->segment, paragraphs, largest)) {
            setWord(r.ebx, largest);
            return fail(call, error);
        }
        describeDosBlock(*block, paragraphs);
        call.reloadSegments = true;
        return;
    }
    default:
        return fail(call, UNSUPPORTED_FUNCTION);
    }
}

// 0200h-0205h.
void vectorService(Call& call, uint8_t function) {
    ProtectedRegisters& r = call.r;
    uint8_t number = uint8_t(r.ebx);
    // Used by the two setting functions, 0203h and 0205h. A 16-bit client's offset is cut to DX,
    // as the upper half of EDX may hold anything.
    ProtectedPointer target = {word(r.ecx), offsetOf(call, r.edx)};
    switch (function) {
    case 0x00: {
        // Real-mode vectors are 16-bit segment and offset for both client sizes, unlike the
        // protected-mode ones below.
        FarPointer vector = getVector(number);
        setWord(r.ecx, vector.segment);
        setWord(r.edx, vector.offset);
        return;
    }
    case 0x01:
        setVector(number, {word(r.ecx), word(r.edx)});
        return;
    case 0x02:
    case 0x03: {
        // The processor has 32 exception vectors, and the number indexes the client's handler
        // table.
        if (number >= 32) return fail(call, INVALID_VALUE);
        ProtectedPointer& handler = call.client.exceptionHandlers[number];
        if (function == 0x03) {
            handler = target;
            return;
        }
        // An unset handler is shown as the host's stub for that number but stays empty in the
        // table, which is how the host's exception code knows that the client has set none.
        ProtectedPointer shown = handler == ProtectedPointer{} ? defaultVector(call.client, number) : handler;
        setWord(r.ecx, shown.selector);
        r.edx = call.client.big ? shown.offset : ((r.edx & 0xFFFF0000) | word(shown.offset));
        return;
    }
    case 0x04: {
        // The mode switch fills this table with the host's default stubs, so a vector the client
        // never set still gives an address it can chain to.
        ProtectedPointer vector = call.client.vectors[number];
        setWord(r.ecx, vector.selector);
        r.edx = call.client.big ? vector.offset : ((r.edx & 0xFFFF0000) | word(vector.offset));
        return;
    }
    case 0x05:
        // Only the client's table changes. The IDT gates go on leading to the host's stubs, and
        // dpmiInterrupt looks the handler up here when an interrupt comes.
        call.client.vectors[number] = target;
        return;
    default:
        return fail(call, UNSUPPORTED_FUNCTION);
    }
}

// 0300h-0302h: the real-mode call structure at ES:(E)DI.
void realModeService(Call& call, uint8_t function) {
    ProtectedRegisters& r = call.r;
    uint8_t* bytes = clientBytes(call.client, r.es, r.edi, sizeof(RealModeCallStructure));
    if (!bytes) return fail(call, INVALID_VALUE);
    RealModeCallStructure structure;
    std::memcpy(&structure, bytes, sizeof structure);
    uint32_t wide[4];
    // rm holds the 16-bit registers, while wide keeps all 32 bits of EAX, EBX, ECX and EDX for
    // real-mode code that uses them.
    Registers rm = callStructureRegisters(structure, wide);
    uint16_t words = word(r.ecx);
    // A 16-bit stack segment uses SP alone, so the upper half of ESP must not enter the address of
    // the parameter words.
    bool bigStack = segmentIsBig(r.ss);
    const uint8_t* stack = clientBytes(call.client, r.ss, bigStack ? r.esp : (r.esp & 0xFFFF),
                                       uint32_t(words) * 2);
    // With no words to copy the stack pointer goes unused, so it may be null.
    if (words && !stack) return fail(call, INVALID_VALUE);
    RealModeCall kind = function == 0x00   ? RealModeCall::Interrupt
                        : function == 0x01 ? RealModeCall::FarCall
                                           : RealModeCall::FarCallWithFlags;
    // False means that the client ended during the call, so there is no structure left to write
    // to.
    if (!callRealMode(call.client, rm, wide, kind, uint8_t(r.ebx), {rm.cs, rm.ip}, stack, words))
        return;
    // The structure comes back with the real-mode registers (the high halves as they were).
    bytes = clientBytes(call.client, r.es, r.edi, sizeof(RealModeCallStructure));
    // The address was looked up again because real-mode code can call back into the client, which
    // may have changed the descriptor behind ES.
    if (!bytes) return;
    // Without wide registers only the low halves are stored, and the last argument leaves the
    // structure's CS:IP and SS:SP as the client gave them.
    storeCallStructure(structure, rm, nullptr, false);
    std::memcpy(bytes, &structure, sizeof structure);
}

// 0500h-0503h: linear memory from the extended-memory pool, in whole pages.
void memoryService(Call& call, uint8_t function) {
    ProtectedRegisters& r = call.r;
    // Rounds up to whole 4 KB pages, as the pool counts in kilobytes: 5000 bytes take two pages,
    // so 8.
    auto kilobytesOf = [](uint32_t bytes) { return (bytes + 4095) / 4096 * 4; };
    // The handle for 0502h and 0503h, in SI:DI. 0501h returns 16-bit handles with SI zero, so a
    // larger value can't be one.
    uint32_t handleValue = pair(r.esi, r.edi);
    switch (function) {
    case 0x00: {
        uint8_t* info = clientBytes(call.client, r.es, r.edi, 0x30);
        if (!info) return fail(call, INVALID_VALUE);
        // The structure has twelve dwords and the host fills the first eight; the other four stay
        // all ones, the DPMI sign for a value that isn't available.
        std::memset(info, 0xFF, 0x30);
        uint32_t largest = largestExtendedBlock() * 1024;
        uint32_t pages = largest / 4096;
        uint32_t totalPages = (memoryTop() - ONE_MEGABYTE) / 4096;
        const uint32_t fields[] = {largest, pages, pages, totalPages, totalPages, pages, totalPages, pages};
        std::memcpy(info, fields, sizeof fields);
        return;
    }
    case 0x01: {
        int slot = 0;
        while (slot < MAX_CLIENT_MEMORY && call.client.memoryHandles[slot]) ++slot;
        uint32_t bytes = pair(r.ebx, r.ecx);
        uint16_t handle = 0;
        // The slot is settled before the pool is asked, so no block is allocated that the client's
        // list can't record.
        if (slot == MAX_CLIENT_MEMORY) return fail(call, HANDLE_UNAVAILABLE);
        if (bytes == 0) return fail(call, INVALID_VALUE);
        if (!allocateExtendedBlock(kilobytesOf(bytes), handle))
            return fail(call, LINEAR_MEMORY_UNAVAILABLE);
        // endDpmiClient frees the blocks in this list, so one left out would outlive the client.
        call.client.memoryHandles[slot] = handle;
        uint32_t address = extendedBlockAddress(handle);
        setWord(r.ebx, uint16_t(address >> 16));
        setWord(r.ecx, uint16_t(address));
        setWord(r.esi, 0);
        setWord(r.edi, handle);
        return;
    }
    case 0x02:
    case 0x03: {
        int slot = 0;
        while (slot < MAX_CLIENT_MEMORY &&
               (handleValue > 0xFFFF || call.client.memoryHandles[slot] != handleValue))
            ++slot;
        if (slot == MAX_CLIENT_MEMORY) return fail(call, INVALID_HANDLE);
        uint16_t handle = call.client.memoryHandles[slot];
        if (function == 0x02) {
            freeExtendedBlock(handle);
            // Frees the slot for reuse and keeps endDpmiClient from freeing the same handle a
            // second time.
            call.client.memoryHandles[slot] = 0;
            return;
        }
        uint32_t bytes = pair(r.ebx, r.ecx);
        if (bytes == 0) return fail(call, INVALID_VALUE);
        if (!resizeExtendedBlock(handle, kilobytesOf(bytes)))
            return fail(call, LINEAR_MEMORY_UNAVAILABLE);
        // The client must go on with the address returned here. Descriptors it based on the
        // earlier address are not adjusted.
        uint32_t address = extendedBlockAddress(handle);
        setWord(r.ebx, uint16_t(address >> 16));
        setWord(r.ecx, uint16_t(address));
        return;
    }
    default:
        return fail(call, UNSUPPORTED_FUNCTION);
    }
}

// After a descriptor changed, the segment registers load again (a data segment register
// whose descriptor went away becomes null, as DPMI 1.0 hosts do).
void reloadSegments(ProtectedRegisters& r) {
    // Only LDT selectors (bit 2 set) are tested. A freed one must become null here, as the loader
    // would fault on loading it. CS and SS are left out because ring 3 code can't run with either
    // of them null.
    for (uint16_t* value : {&r.ds, &r.es, &r.fs, &r.gs})
        if ((*value & 4) && !descriptorAllocated(*value)) *value = 0;
    // The loader takes the data segment registers from its slots, and its IRETD loads CS and SS,
    // so all six pick up the changed descriptors.
    resumeClient(r);
}

}  // namespace

// Splits AX into group (AH) and function (AL), lets the service work on r, a copy of the client's
// registers, and hands that copy back to the CPU at the end. Until then nothing changed in r has
// reached the processor.
void serveDpmi(DpmiClient& client, ProtectedRegisters& r) {
    Call call{client, r};
    uint16_t function = word(r.eax);
    uint8_t group = uint8_t(function >> 8), low = uint8_t(function);
    switch (group) {
    case 0x00: descriptorService(call, low); break;
    case 0x01: dosMemoryService(call, low); break;
    case 0x02: vectorService(call, low); break;
    case 0x03:
        if (low <= 0x02) realModeService(call, low);
        else if (low == 0x05) {   // state saving: nothing to save, no buffer
            // BX:CX is the routine's real-mode address and SI:(E)DI its protected-mode one; AX 0
            // tells the client that it needs no buffer.
            FarPointer entry = stateSaveEntry();
            setWord(r.eax, 0);
            setWord(r.ebx, entry.segment);
            setWord(r.ecx, entry.offset);
            // The state-saving stub lies in the same segment as the default interrupt stubs, so
            // the selector of any default vector, here number 0, serves for it too.
            setWord(r.esi, defaultVector(client, 0).selector);
            r.edi = client.big ? stateSaveOffset() : ((r.edi & 0xFFFF0000) | stateSaveOffset());
        } else if (low == 0x06) {   // the raw mode switches
            // BX:CX is where real-mode code goes to enter protected mode, SI:(E)DI where
            // protected-mode code goes to reach real mode.
            FarPointer entry = rawSwitchEntry();
            setWord(r.ebx, entry.segment);
            setWord(r.ecx, entry.offset);
            setWord(r.esi, defaultVector(client, 0).selector);
            r.edi = client.big ? rawSwitchToRealOffset()
                               : ((r.edi & 0xFFFF0000) | rawSwitchToRealOffset());
        } else if (low == 0x03) {
            FarPointer entry;
            // DS:(E)SI is the client's procedure and ES:(E)DI its register structure. The
            // addresses are kept and used at each callback, so both must stay valid until the
            // callback is freed.
            if (!allocateRealModeCallback(client, {word(r.ds), offsetOf(call, r.esi)},
                                          {r.es, offsetOf(call, r.edi)}, entry))
                fail(call, CALLBACK_UNAVAILABLE);
            setWord(r.ecx, entry.segment);
            setWord(r.edx, entry.offset);
        } else if (low == 0x04) {
            if (!freeRealModeCallback({word(r.ecx), word(r.edx)})) fail(call, INVALID_VALUE);
        } else fail(call, UNSUPPORTED_FUNCTION);
        break;
    case 0x04:
        if (low != 0x00) {
            fail(call, UNSUPPORTED_FUNCTION);
            break;
        }
        // The major version is in AH and the minor in AL, in binary: 5Ah is 90, so this is 0.90,
        // the same as the INT 2Fh answer.
        setWord(r.eax, 0x005A);
        setWord(r.ebx, 0x0005);   // 32-bit host, interrupts reflected to real mode
        r.ecx = (r.ecx & 0xFFFFFF00) | 0x03;
        // DH holds the first controller's base, 08h, and DL the second's, 70h.
        setWord(r.edx, 0x0870);   // the PICs' vector bases
        break;
    case 0x05: memoryService(call, low); break;
    case 0x06:
        if (low == 0x04) {   // page size
            setWord(r.ebx, 0);
            setWord(r.ecx, 4096);
        } else if (low > 0x04) fail(call, UNSUPPORTED_FUNCTION);
        break;   // 0600h-0603h: everything is locked already
    case 0x07:
        if (low > 0x03) fail(call, UNSUPPORTED_FUNCTION);
        break;   // paging hints: nothing pages
    case 0x08:
        if (low > 0x01) fail(call, UNSUPPORTED_FUNCTION);
        break;   // without paging a physical address is its own linear address (BX:CX stays)
    case 0x09: {
        if (low > 0x02) {
            fail(call, UNSUPPORTED_FUNCTION);
            break;
        }
        // Read before the change, because all three functions return the earlier state in AL;
        // 0902h does nothing else.
        bool before = r.eflags & FLAG_INTERRUPT;
        if (low == 0x00) r.eflags &= ~uint32_t(FLAG_INTERRUPT);
        if (low == 0x01) r.eflags |= FLAG_INTERRUPT;
        r.eax = (r.eax & 0xFFFFFF00) | (before ? 1 : 0);
        break;
    }
    case 0x0E:
        if (low == 0x00) setWord(r.eax, 0x0035);   // a 387, present and in use
        else if (low != 0x01) fail(call, UNSUPPORTED_FUNCTION);
        break;
    default:
        fail(call, UNSUPPORTED_FUNCTION);
        break;
    }
    // A real-mode call may have ended the program: then nothing of the client is left.
    if (unwinding() || currentClient() != &client) return;
    // Carry is set or cleared on each call that gets here, so a carry left from the client's
    // earlier code can't look like a failure.
    if (call.failed) r.eflags |= FLAG_CARRY;
    else r.eflags &= ~uint32_t(FLAG_CARRY);
    // resumeClient writes the general registers as well, so either branch returns the results; the
    // loader is needed only when a descriptor changed.
    if (call.reloadSegments) reloadSegments(r);
    else writeGeneralRegisters(r);
}

}  // namespace kernel


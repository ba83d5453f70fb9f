// INT 15h, the AT BIOS's system services, as a 386-class AT with extended memory answers them:
// the A20 gate (24xxh), the keyboard intercept (4Fh), the wait (86h), the block move to and
// from extended memory (87h), the memory sizes (88h, C7h, E801h, E820h) and the
// configuration table (C0h). Anything else answers carry set
// and AH = 86h, "function not supported".
#include <time.h>

#include <cstring>

#include "kernel/cpu/cpu.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/memory/extended_memory.h"
#include "kernel/services/native_services.h"

namespace kernel {

namespace {

constexpr uint8_t UNSUPPORTED = 0x86;

// The configuration table's traditional place in the ROM, and its bytes: length 8, model FCh
// (AT), submodel 01h, BIOS revision 0, feature byte 1 (a second PIC, a real-time clock, the
// keyboard intercept 4Fh, wait 86h), feature byte 2 (C7h supported), three zero bytes.
constexpr uint16_t CONFIGURATION_TABLE_OFFSET = 0xE6F5;
constexpr uint8_t CONFIGURATION_TABLE[] = {0x08, 0x00, 0xFC, 0x01, 0x00, 0x74, 0x10, 0x00,
                                           0x00, 0x00};

void answer(Registers& r, bool ok, uint8_t status = 0) {
    setHigh(r.ax, ok ? 0 : status);
    setCarry(r, !ok);
}

// 87h: CX words between the source and destination descriptors of the table at ES:SI
// (entries 2 and 3; a 386 BIOS takes the base's top byte from each descriptor's byte 7).
void blockMove(Registers& r) {
    const uint8_t* table = hostAddress(r.es, r.si);
    auto base = [](const uint8_t* descriptor) {
        return uint32_t(descriptor[2]) | uint32_t(descriptor[3]) << 8 |
               uint32_t(descriptor[4]) << 16 | uint32_t(descriptor[7]) << 24;
    };
    uint32_t length = uint32_t(r.cx) * 2;
    if (r.cx > 0x8000) return answer(r, false, 0x01);   // more than 64 KB: parity-error code
    uint8_t* from = linearBytes(base(table + 0x10), length);
    uint8_t* to = linearBytes(base(table + 0x18), length);
    if (!from || !to) return answer(r, false, 0x02);    // outside memory: exception-error code
    std::memmove(to, from, length);
    uint32_t target = base(table + 0x18);
    invalidateCode(target, target + length);
    answer(r, true);
    r.flags |= FLAG_ZERO;
}

// E820h: one entry per call at ES:DI, EBX the continuation (0 on the last).
struct MemoryRange {
    uint32_t base;
    uint32_t length;
    uint32_t type;   // 1 usable, 2 reserved
};

void memoryMap(Registers& r) {
    const MemoryRange ranges[] = {
        {0, 0xA0000, 1},
        {0xA0000, ONE_MEGABYTE - 0xA0000, 2},   // video memory, upper memory, ROM
        {ONE_MEGABYTE, memoryTop() - ONE_MEGABYTE, 1},
    };
    constexpr uint32_t SMAP = 0x534D4150;
    uint32_t index = readCpuRegister32(Register32::Ebx);
    if (readCpuRegister32(Register32::Edx) != SMAP || index >= 3 || r.cx < 20)
        return answer(r, false, UNSUPPORTED);
    uint8_t entry[20] = {};
    std::memcpy(entry, &ranges[index].base, 4);
    std::memcpy(entry + 8, &ranges[index].length, 4);
    std::memcpy(entry + 16, &ranges[index].type, 4);
    std::memcpy(hostAddress(r.es, r.di), entry, countInMemory(r.es, r.di, sizeof entry));
    uint32_t next = index + 1 < 3 ? index + 1 : 0;
    writeCpuRegister32(Register32::Eax, SMAP);
    writeCpuRegister32(Register32::Ebx, next);
    writeCpuRegister32(Register32::Ecx, 20);
    r.ax = uint16_t(SMAP);
    r.bx = uint16_t(next);
    r.cx = 20;
    setCarry(r, false);
}

// C7h: the memory map table at DS:SI, in KB.
void memoryMapTable(Registers& r) {
    uint32_t kilobytes = extendedKilobytes();
    uint32_t below16 = kilobytes > 15 * 1024 ? 15 * 1024 : kilobytes;
    uint32_t above16 = kilobytes - below16;
    uint8_t* table = hostAddress(r.ds, r.si);
    std::memset(table, 0, 42);
    table[0] = 40;
    const uint32_t fields[] = {below16, above16, below16, above16, below16, above16};
    for (int i = 0; i < 6; ++i) std::memcpy(table + 2 + i * 4, &fields[i], 4);
    answer(r, true);
}

void a20Service(Registers& r) {
    switch (low(r.ax)) {
    case 0x00: setA20(false); return answer(r, true);
    case 0x01: setA20(true); return answer(r, true);
    case 0x02:
        setLow(r.ax, a20Enabled() ? 1 : 0);
        return answer(r, true);
    case 0x03:
        r.bx = 0x0003;   // the keyboard controller and port 92h
        return answer(r, true);
    default: return answer(r, false, UNSUPPORTED);
    }
}

}  // namespace

void initialiseSystemServices() {
    std::memcpy(hostAddress(ROM_SEGMENT, CONFIGURATION_TABLE_OFFSET), CONFIGURATION_TABLE,
                sizeof CONFIGURATION_TABLE);
}

void int15(Registers& r) {
    switch (high(r.ax)) {
    case 0x24: return a20Service(r);
    case 0x4F:   // keyboard intercept: the scan code goes on unchanged
        setCarry(r, true);
        return;
    case 0x86: {   // wait CX:DX microseconds; a signal (Ctrl-C) ends it early
        uint32_t micro = uint32_t(r.cx) << 16 | r.dx;
        timespec wait = {time_t(micro / 1000000), long(micro % 1000000) * 1000};
        nanosleep(&wait, nullptr);
        return answer(r, true);
    }
    case 0x87: return blockMove(r);
    case 0x88: {
        uint32_t kilobytes = extendedKilobytes();
        r.ax = kilobytes > 0xFFFF ? 0xFFFF : uint16_t(kilobytes);
        setCarry(r, false);
        return;
    }
    case 0xC0:
        r.es = ROM_SEGMENT;
        r.bx = CONFIGURATION_TABLE_OFFSET;
        return answer(r, true);
    case 0xC7: return memoryMapTable(r);
    case 0xE8:
        if (low(r.ax) == 0x01) {   // E801h: KB from 1 MB to 16 MB, 64 KB blocks above
            uint32_t kilobytes = extendedKilobytes();
            uint16_t below16 = uint16_t(kilobytes > 15 * 1024 ? 15 * 1024 : kilobytes);
            uint32_t blocks = (kilobytes - below16) / 64;
            r.ax = r.cx = below16;
            r.bx = r.dx = uint16_t(blocks > 0xFFFF ? 0xFFFF : blocks);
            setCarry(r, false);
            return;
        }
        if (low(r.ax) == 0x20) return memoryMap(r);
        return answer(r, false, UNSUPPORTED);
    default:
        return answer(r, false, UNSUPPORTED);
    }
}

}  // namespace kernel

// The DOS machine's address space: one byte array of 1 MB plus the 64 KB wrap area, shared by
// the native shell and the CPU, with extended memory after it (extended_memory.h). Far pointers
// are (segment, offset) pairs into it.
#pragma once

#include <cstdint>
#include <cstring>

namespace kernel {

constexpr uint32_t MEMORY_SIZE = 0x110000;  // 1 MB + the area reached by FFFF:FFFF (the HMA)

// Host bytes past the address space that a far pointer cannot reach (extended memory lies there):
// a record of up to 64 KB at any far pointer ends inside the host allocation, so a fixed-size
// record a program places at the very end never spills into host memory. Variable lengths, and
// the names and DTA records a call writes, are cut with bytesToEnd, never left to it.
constexpr uint32_t GUARD_SIZE = 0x10000;

// The whole address space. Page-aligned so the CPU engine can map it directly.
extern uint8_t* memory;
// The megabytes of extended memory room behind it: MAX_EXTENDED_MEGABYTES unless a limit on
// the process's address space left less (at least 1; with none the process ends at start).
uint32_t extendedMegabytesMapped();
// Whether the process runs under a limit on its address space (ulimit -v).
bool addressSpaceLimited();

struct FarPointer {
    uint16_t segment = 0;
    uint16_t offset = 0;
};

inline bool operator==(FarPointer a, FarPointer b) {
    return a.segment == b.segment && a.offset == b.offset;
}

constexpr uint32_t linearAddress(uint16_t segment, uint16_t offset) {
    return (uint32_t(segment) << 4) + offset;
}

inline uint8_t* hostAddress(uint16_t segment, uint16_t offset) {
    return memory + linearAddress(segment, offset);
}
inline uint8_t* hostAddress(FarPointer p) { return hostAddress(p.segment, p.offset); }

// How many bytes of the address space start at seg:off: the most a buffer there can hold.
inline uint32_t bytesToEnd(uint16_t segment, uint16_t offset) {
    return MEMORY_SIZE - linearAddress(segment, offset);
}
// A program's byte count for a buffer at seg:off, cut where the address space ends.
inline uint16_t countInMemory(uint16_t segment, uint16_t offset, uint16_t count) {
    uint32_t room = bytesToEnd(segment, offset);
    return count < room ? count : uint16_t(room);
}

inline uint8_t readByte(uint16_t segment, uint16_t offset) {
    return *hostAddress(segment, offset);
}
inline uint16_t readWord(uint16_t segment, uint16_t offset) {
    const uint8_t* p = hostAddress(segment, offset);
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t readDword(uint16_t segment, uint16_t offset) {
    return readWord(segment, offset) | (uint32_t(readWord(segment, uint16_t(offset + 2))) << 16);
}
inline void writeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    *hostAddress(segment, offset) = value;
}
inline void writeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    uint8_t* p = hostAddress(segment, offset);
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}
inline void writeDword(uint16_t segment, uint16_t offset, uint32_t value) {
    writeWord(segment, offset, uint16_t(value));
    writeWord(segment, uint16_t(offset + 2), uint16_t(value >> 16));
}
inline FarPointer readFarPointer(uint16_t segment, uint16_t offset) {
    return {readWord(segment, uint16_t(offset + 2)), readWord(segment, offset)};
}
inline void writeFarPointer(uint16_t segment, uint16_t offset, FarPointer p) {
    writeWord(segment, offset, p.offset);
    writeWord(segment, uint16_t(offset + 2), p.segment);
}

// The register file of an x86 real-mode call: what INT 21h and friends receive and answer.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0, sp = 0;
    uint16_t ds = 0, es = 0, ss = 0, cs = 0, ip = 0;
    uint16_t flags = 0;
};

// A set of Registers fields, one bit each in the order above: what a service reads, so that a
// call reads only those from the CPU.
using RegisterSet = uint16_t;
constexpr RegisterSet REG_AX = 1 << 0, REG_BX = 1 << 1, REG_CX = 1 << 2, REG_DX = 1 << 3,
                      REG_SI = 1 << 4, REG_DI = 1 << 5, REG_BP = 1 << 6, REG_SP = 1 << 7,
                      REG_DS = 1 << 8, REG_ES = 1 << 9, REG_SS = 1 << 10, REG_CS = 1 << 11,
                      REG_IP = 1 << 12, REG_FLAGS = 1 << 13;
constexpr RegisterSet ALL_REGISTERS = 0x3FFF;
// What most services take their arguments in: everything but the stack and BP.
constexpr RegisterSet CALL_REGISTERS = REG_AX | REG_BX | REG_CX | REG_DX | REG_SI | REG_DI |
                                       REG_DS | REG_ES | REG_FLAGS;

constexpr uint16_t FLAG_CARRY = 0x0001;
constexpr uint16_t FLAG_ZERO = 0x0040;
constexpr uint16_t FLAG_INTERRUPT = 0x0200;

inline uint8_t high(uint16_t r) { return uint8_t(r >> 8); }
inline uint8_t low(uint16_t r) { return uint8_t(r); }
inline void setHigh(uint16_t& r, uint8_t v) { r = uint16_t((r & 0x00FF) | (v << 8)); }
inline void setLow(uint16_t& r, uint8_t v) { r = uint16_t((r & 0xFF00) | v); }
inline bool carry(const Registers& r) { return r.flags & FLAG_CARRY; }
inline void setCarry(Registers& r, bool on) {
    r.flags = on ? uint16_t(r.flags | FLAG_CARRY) : uint16_t(r.flags & ~FLAG_CARRY);
}
// The DOS failure answer: carry set and the error code in AX.
inline void failWith(Registers& r, uint16_t error) {
    r.ax = error;
    setCarry(r, true);
}

}  // namespace kernel

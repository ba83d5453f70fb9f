// The DOS machine's address space: one byte array of 1 MB plus the 64 KB wrap area, shared by
// the native shell and the CPU, with extended memory after it (extended_memory.h). Far pointers
// are (segment, offset) pairs into it.
#pragma once

#include <cstdint>
#include <cstring>

namespace kernel {

constexpr uint32_t MEMORY_SIZE = 0x110000;  // 1 MB + the area reached by FFFF:FFFF (the HMA)

// The whole address space. Page-aligned so the CPU engine can map it directly.
extern uint8_t* memory;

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

// Byte and string operations on far memory (segment:offset into the DOS machine's memory).
// Copies run byte by byte, so overlapping moves behave as on the real machine.
#pragma once

#include <cstdint>

#include "kernel/memory/address_space.h"

using kernel::FarPointer;

constexpr FarPointer NULL_FAR_POINTER = {0, 0};
inline bool isNull(FarPointer p) { return p.segment == 0 && p.offset == 0; }
// The same address with an offset below 16.
inline FarPointer normalise(FarPointer p) {
    uint32_t linear = kernel::linearAddress(p.segment, p.offset);
    return {uint16_t(linear >> 4), uint16_t(linear & 15)};
}
inline FarPointer farAdvance(FarPointer p, uint16_t n) { return {p.segment, uint16_t(p.offset + n)}; }

// First of n bytes equal to `byte`, or the null pointer.
FarPointer farMemChr(FarPointer p, uint8_t byte, uint16_t n);
// The difference of the first unequal bytes (as unsigned values), 0 when equal or n is 0.
int farMemCmp(FarPointer a, FarPointer b, uint16_t n);
// As farMemCmp on upcaseChar of both bytes. A null a: 0 when b is null too, else 1; a null b
// (a not null): FFFFh.
int farMemCmpIgnoreCase(FarPointer a, FarPointer b, uint16_t n);
void farMemCopy(FarPointer destination, FarPointer source, uint16_t n);   // upward
void farMemMove(FarPointer destination, FarPointer source, uint16_t n);   // overlap-safe
void farMemSet(FarPointer destination, uint8_t byte, uint16_t n);
uint16_t farStrLen(FarPointer p);
void farStrCopy(FarPointer destination, FarPointer source);
// A copy on the shell's heap, or nullptr.
char* farStrDup(FarPointer p);
// Copies between the shell's own memory and far memory.
void farFromNear(FarPointer destination, const void* source, uint16_t n);
void nearFromFar(void* destination, FarPointer source, uint16_t n);

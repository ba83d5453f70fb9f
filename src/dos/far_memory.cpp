// Far memory: byte loops over the machine's memory, with the offset wrapping inside its
// segment as on the real processor.
#include "far_memory.h"

#include <cstring>

#include "dos/country_info.h"
#include "dos/heap.h"

namespace {

// Searches, compares, measures and moves bytes at segment:offset addresses, and copies between
// them and the shell's own memory. byteAt wraps the 16-bit offset inside the segment. Where
// contiguous shows that a range does not wrap, the search, the fill and the near copies treat it
// as one run of host memory, and otherwise they go through byteAt. farMemMove instead normalises
// both pointers and picks the copy direction by their linear addresses.
uint8_t& byteAt(FarPointer p, uint16_t index) {
    return *kernel::hostAddress(p.segment, uint16_t(p.offset + index));
}

// True when n bytes from p lie in one piece (the offset does not wrap on the way), so that
// they can be handled as one block of host memory.
bool contiguous(FarPointer p, uint32_t n) { return uint32_t(p.offset) + n <= 0x10000u; }

}  // namespace

FarPointer farMemChr(FarPointer p, uint8_t byte, uint16_t n) {
    if (contiguous(p, n)) {
        const uint8_t* start = kernel::hostAddress(p);
        const void* found = std::memchr(start, byte, n);
        if (!found) return NULL_FAR_POINTER;
        return farAdvance(p, uint16_t(static_cast<const uint8_t*>(found) - start));
    }
    for (uint16_t i = 0; i < n; ++i)
        if (byteAt(p, i) == byte) return farAdvance(p, i);
    return NULL_FAR_POINTER;
}

int farMemCmp(FarPointer a, FarPointer b, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) {
        int difference = int(byteAt(a, i)) - int(byteAt(b, i));
        if (difference) return difference;
    }
    return 0;
}

int farMemCmpIgnoreCase(FarPointer a, FarPointer b, uint16_t n) {
    // Tested before the null pointers, so for zero bytes a null and a non-null pointer compare
    // equal.
    if (n == 0) return 0;
    if (isNull(a)) return isNull(b) ? 0 : 1;
    if (isNull(b)) return 0xFFFF;
    for (uint16_t i = 0; i < n; ++i) {
        int difference = int(upcaseChar(byteAt(a, i))) - int(upcaseChar(byteAt(b, i)));
        if (difference) return difference;
    }
    return 0;
}

void farMemCopy(FarPointer destination, FarPointer source, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) byteAt(destination, i) = byteAt(source, i);
}

void farMemMove(FarPointer destination, FarPointer source, uint16_t n) {
    // Normalising makes aliases comparable: 1234:0010 and 1235:0000 both become 1235:0000, and the
    // move is then skipped.
    FarPointer to = normalise(destination);
    FarPointer from = normalise(source);
    if (to == from || n == 0) return;
    uint32_t toLinear = kernel::linearAddress(to.segment, to.offset);
    uint32_t fromLinear = kernel::linearAddress(from.segment, from.offset);
    // Copying upward works unless the destination starts inside the source. Moving 8 bytes from 0
    // to 5 that way would overwrite bytes 5 to 7 before they are read, so such a move runs from
    // the end.
    if (toLinear <= fromLinear || toLinear >= fromLinear + n) {
        for (uint16_t i = 0; i < n; ++i) byteAt(to, i) = byteAt(from, i);
    } else {
        for (uint16_t i = n; i-- > 0;) byteAt(to, i) = byteAt(from, i);
    }
}

void farMemSet(FarPointer destination, uint8_t byte, uint16_t n) {
    if (contiguous(destination, n)) {
        std::memset(kernel::hostAddress(destination), byte, n);
        return;
    }
    for (uint16_t i = 0; i < n; ++i) byteAt(destination, i) = byte;
}

uint16_t farStrLen(FarPointer p) {
    size_t room = 0x10000u - p.offset;
    if (const void* end = std::memchr(kernel::hostAddress(p), 0, room))
        return uint16_t(static_cast<const uint8_t*>(end) - kernel::hostAddress(p));
    // With no NUL up to the segment's end, the count starts again from p with wrapping and stops
    // at FFFFh at the latest.
    uint16_t length = 0;
    while (byteAt(p, length) != 0 && length != 0xFFFF) ++length;
    return length;
}

void farStrCopy(FarPointer destination, FarPointer source) {
    uint16_t i = 0;
    do {
        // The NUL is copied before the test ends the loop; i back at 0 means 65536 bytes went by
        // without one.
        byteAt(destination, i) = byteAt(source, i);
    } while (byteAt(source, i++) != 0 && i != 0);
}

char* farStrDup(FarPointer p) {
    uint16_t length = farStrLen(p);
    // The extra byte holds the NUL, which is written separately because farStrLen does not count
    // it.
    auto* copy = static_cast<char*>(heapAllocate(size_t(length) + 1));
    if (!copy) return nullptr;
    nearFromFar(copy, p, length);
    copy[length] = '\0';
    return copy;
}

void farFromNear(FarPointer destination, const void* source, uint16_t n) {
    const auto* p = static_cast<const uint8_t*>(source);
    if (contiguous(destination, n)) {
        // memmove requires valid pointers even for zero bytes, so the test lets a null source
        // through when n is 0.
        if (n) std::memmove(kernel::hostAddress(destination), p, n);
        return;
    }
    for (uint16_t i = 0; i < n; ++i) byteAt(destination, i) = p[i];
}

void nearFromFar(void* destination, FarPointer source, uint16_t n) {
    auto* p = static_cast<uint8_t*>(destination);
    if (contiguous(source, n)) {
        if (n) std::memmove(p, kernel::hostAddress(source), n);
        return;
    }
    for (uint16_t i = 0; i < n; ++i) p[i] = byteAt(source, i);
}

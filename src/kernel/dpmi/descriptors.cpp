// The host's descriptor tables. Which LDT entries are in use, and by which client, is kept
// beside the table, since a free entry's eight bytes may hold anything a client wrote.
#include "kernel/dpmi/descriptors.h"

#include <cstring>

#include "kernel/memory/address_space.h"
#include "kernel/memory/extended_memory.h"

namespace kernel {

namespace {

uint32_t gdtBase = 0;
uint32_t ldtBase = 0;
constexpr uint16_t FREE = 0xFFFF;
uint16_t owners[LDT_ENTRIES];   // FREE or the owning client's PSP

uint8_t* entryBytes(uint16_t selector) {
    uint32_t table = (selector & 4) ? ldtBase : gdtBase;
    if (!table) return nullptr;
    if (!(selector & 4) && (selector >> 3) >= 16) return nullptr;   // the GDT has 16 entries
    return linearBytes(table + (selector & ~7u), 8);
}

}  // namespace

uint32_t descriptorBase(Descriptor d) {
    return (d.low >> 16) | ((d.high & 0xFF) << 16) | (d.high & 0xFF000000);
}

uint32_t descriptorLimit(Descriptor d) {
    uint32_t limit = (d.low & 0xFFFF) | (d.high & 0x000F0000);
    return (d.high & 0x00800000) ? (limit << 12 | 0xFFF) : limit;
}

void setDescriptorBase(Descriptor& d, uint32_t base) {
    d.low = (d.low & 0x0000FFFF) | (base << 16);
    d.high = (d.high & 0x00FFFF00) | ((base >> 16) & 0xFF) | (base & 0xFF000000);
}

bool setDescriptorLimit(Descriptor& d, uint32_t limit) {
    bool pages = limit > 0xFFFFF;
    if (pages && (limit & 0xFFF) != 0xFFF) return false;
    if (pages) limit >>= 12;
    d.low = (d.low & 0xFFFF0000) | (limit & 0xFFFF);
    d.high = (d.high & ~0x008F0000u) | (limit & 0x000F0000) | (pages ? 0x00800000 : 0);
    return true;
}

void setDescriptorAccess(Descriptor& d, uint8_t access, uint8_t flags) {
    d.high = (d.high & ~0x0070FF00u) | uint32_t(access) << 8 | uint32_t(flags & 0x7) << 20;
    if (flags & 0x8) d.high |= 0x00800000;
    else d.high &= ~0x00800000u;
}

Descriptor makeDescriptor(uint32_t base, uint32_t limit, uint8_t access, bool big) {
    Descriptor d;
    setDescriptorBase(d, base);
    setDescriptorLimit(d, limit > 0xFFFFF ? (limit | 0xFFF) : limit);
    uint8_t flags = uint8_t((big ? 0x4 : 0) | ((d.high & 0x00800000) ? 0x8 : 0));
    setDescriptorAccess(d, access, flags);
    return d;
}

void resetDescriptorTables(uint32_t gdt, uint32_t ldt) {
    gdtBase = gdt;
    ldtBase = ldt;
    for (uint16_t& owner : owners) owner = FREE;
    if (uint8_t* bytes = linearBytes(gdt, 16 * 8)) std::memset(bytes, 0, 16 * 8);
    if (uint8_t* bytes = linearBytes(ldt, LDT_ENTRIES * 8)) std::memset(bytes, 0, LDT_ENTRIES * 8);
}

uint32_t gdtAddress() { return gdtBase; }
uint32_t ldtAddress() { return ldtBase; }

bool isLdtSelector(uint16_t selector) {
    return (selector & 4) && (selector >> 3) < LDT_ENTRIES;
}

uint16_t allocateDescriptors(uint16_t count, uint16_t owner) {
    if (count == 0) return 0;
    for (uint32_t first = FIRST_ALLOCATED_ENTRY; first + count <= LDT_ENTRIES; ++first) {
        uint16_t run = 0;
        while (run < count && owners[first + run] == FREE) ++run;
        if (run < count) {
            first += run;
            continue;
        }
        for (uint16_t i = 0; i < count; ++i) {
            owners[first + i] = owner;
            writeDescriptor(ldtSelector(uint16_t(first + i)), makeDescriptor(0, 0, ACCESS_DATA, false));
        }
        return ldtSelector(uint16_t(first));
    }
    return 0;
}

bool allocateSpecificDescriptor(uint16_t selector, uint16_t owner) {
    uint16_t index = selector >> 3;
    if (!(selector & 4) || index >= FIRST_ALLOCATED_ENTRY || owners[index] != FREE) return false;
    owners[index] = owner;
    writeDescriptor(selector, makeDescriptor(0, 0, ACCESS_DATA, false));
    return true;
}

bool freeDescriptor(uint16_t selector) {
    if (!descriptorAllocated(selector)) return false;
    owners[selector >> 3] = FREE;
    writeDescriptor(selector, Descriptor{});
    return true;
}

void freeDescriptorsOwnedBy(uint16_t owner) {
    for (uint16_t i = 0; i < LDT_ENTRIES; ++i)
        if (owners[i] == owner) freeDescriptor(ldtSelector(i));
}

bool descriptorAllocated(uint16_t selector) {
    return isLdtSelector(selector) && owners[selector >> 3] != FREE;
}

bool readDescriptor(uint16_t selector, Descriptor& d) {
    const uint8_t* bytes = entryBytes(selector);
    if (!bytes) return false;
    std::memcpy(&d.low, bytes, 4);
    std::memcpy(&d.high, bytes + 4, 4);
    return true;
}

bool writeDescriptor(uint16_t selector, Descriptor d) {
    uint8_t* bytes = entryBytes(selector);
    if (!bytes) return false;
    std::memcpy(bytes, &d.low, 4);
    std::memcpy(bytes + 4, &d.high, 4);
    return true;
}

uint32_t segmentBase(uint16_t selector) {
    Descriptor d;
    if ((selector & ~3) == 0 || !readDescriptor(selector, d)) return 0;
    return descriptorBase(d);
}

bool segmentIsBig(uint16_t selector) {
    Descriptor d;
    return readDescriptor(selector, d) && (d.high & 0x00400000);
}

}  // namespace kernel

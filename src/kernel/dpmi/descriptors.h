// Descriptors of the DPMI host: the GDT and the LDT live in one block of extended memory; a
// client's selectors are LDT selectors at privilege level 3, where the host runs its clients
// (as most hosts do, and as clients that write their own descriptors expect).
#pragma once

#include <cstdint>

namespace kernel {

// The raw eight bytes of a descriptor and what they say.
struct Descriptor {
    uint32_t low = 0;
    uint32_t high = 0;
};
uint32_t descriptorBase(Descriptor descriptor);
uint32_t descriptorLimit(Descriptor descriptor);   // in bytes, granularity applied
void setDescriptorBase(Descriptor& descriptor, uint32_t base);
// Limits above 1 MB are kept in pages, so their low 12 bits must be all ones; false otherwise.
bool setDescriptorLimit(Descriptor& descriptor, uint32_t limit);
// Access byte (present, DPL, type) and the flags nibble (granularity, default size, available).
void setDescriptorAccess(Descriptor& descriptor, uint8_t access, uint8_t flags);
Descriptor makeDescriptor(uint32_t base, uint32_t limit, uint8_t access, bool big);

constexpr uint8_t ACCESS_DATA = 0xF2;   // present, ring 3, read/write data
constexpr uint8_t ACCESS_CODE = 0xFA;   // present, ring 3, readable code
constexpr uint8_t ACCESS_HOST_CODE = 0x9A;              // present, ring 0, readable code
constexpr uint8_t ACCESS_HOST_CONFORMING_CODE = 0x9E;   // the same, reachable from ring 3

constexpr uint16_t LDT_ENTRIES = 8192;
constexpr uint16_t FIRST_ALLOCATED_ENTRY = 16;   // below: what 000Dh hands out by number

// The tables at `gdt` and `ldt` (linear addresses): every LDT entry free.
void resetDescriptorTables(uint32_t gdt, uint32_t ldt);
uint32_t gdtAddress();
uint32_t ldtAddress();

bool isLdtSelector(uint16_t selector);
constexpr uint16_t ldtSelector(uint16_t index) { return uint16_t(index << 3 | 4 | 3); }

// `count` consecutive free LDT entries as data descriptors of base 0 and limit 0, owned by
// `owner`; the first one's selector, or 0 when there are no such entries.
uint16_t allocateDescriptors(uint16_t count, uint16_t owner);
bool allocateSpecificDescriptor(uint16_t selector, uint16_t owner);
bool freeDescriptor(uint16_t selector);
void freeDescriptorsOwnedBy(uint16_t owner);
bool descriptorAllocated(uint16_t selector);

// A descriptor of the GDT or the LDT by selector (false: outside its table).
bool readDescriptor(uint16_t selector, Descriptor& descriptor);
bool writeDescriptor(uint16_t selector, Descriptor descriptor);
// The base of the segment a selector names (0 for the null selector or a bad one).
uint32_t segmentBase(uint16_t selector);
bool segmentIsBig(uint16_t selector);   // the B/D bit: 32-bit stack or code

}  // namespace kernel

// Memory above 1 MB: its configured size, the A20 gate that decides whether FFFF:0010 and up
// reach the high memory area or wrap to 0000:0000, and linear access for the services that move
// data there (INT 15h 87h, XMS). The bytes lie in the same array as conventional memory, right
// after it, and cost nothing until a program touches them.
#pragma once

#include <cstdint>

namespace kernel {

constexpr uint32_t ONE_MEGABYTE = 0x100000;
constexpr uint32_t HIGH_MEMORY_END = 0x110000;         // the HMA: FFFF:0010 to FFFF:FFFF
constexpr uint32_t DEFAULT_EXTENDED_MEGABYTES = 16;
constexpr uint32_t MAX_EXTENDED_MEGABYTES = 1024;

// Sets the size of extended memory (the HMA included) for the next boot; `megabytes` from 1 to
// MAX_EXTENDED_MEGABYTES, cut to the room there is (extendedMegabytesMapped).
void configureExtendedMemory(uint32_t megabytes);
// Kilobytes of extended memory, and the first linear address past it.
uint32_t extendedKilobytes();
uint32_t memoryTop();

// Boot: A20 off (as a PC leaves it), extended memory zeroed.
void initialiseExtendedMemory();

// The gate. Turning it changes what the CPU sees at 1 MB to 1 MB + 64 KB at once.
bool a20Enabled();
void setA20(bool enabled);

// The host bytes of linear [address, address + length) when the whole range lies in memory
// (conventional, HMA or extended, as the bytes are, whatever the gate), else nullptr.
uint8_t* linearBytes(uint32_t address, uint32_t length);

// The A20 ports: 92h (fast A20, bit 1) and the keyboard controller's output port reached
// through 64h/60h (commands D0h read, D1h write, DDh off, DFh on). True when `port` is one.
bool a20PortIn(uint16_t port, uint8_t& value);
bool a20PortOut(uint16_t port, uint8_t value);

}  // namespace kernel

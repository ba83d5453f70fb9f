// The XMS 3.0 driver built into the machine: found through INT 2Fh 4300h/4310h, called at its
// far entry with the function in AH. It manages the HMA, the A20 gate (global and local),
// extended-memory blocks above the HMA and upper memory blocks taken from the DOS arena's
// upper part.
#pragma once

#include <cstdint>

#include "kernel/memory/address_space.h"

namespace kernel {

constexpr uint16_t XMS_VERSION = 0x0300;
constexpr uint16_t XMS_DRIVER_REVISION = 0x0100;
constexpr uint16_t XMS_HANDLE_COUNT = 128;

// Boot: every block free, the HMA free, the entry point written into the ROM.
void initialiseXms();
// The far entry point (INT 2Fh 4310h answers it in ES:BX).
FarPointer xmsEntryPoint();

// Blocks for the kernel's own users (the DPMI host), from the same pool and handle table,
// placed on 4 KB boundaries. A block that grows may move (its contents with it).
bool allocateExtendedBlock(uint32_t kilobytes, uint16_t& handle);
bool resizeExtendedBlock(uint16_t handle, uint32_t kilobytes);
bool freeExtendedBlock(uint16_t handle);
uint32_t extendedBlockAddress(uint16_t handle);   // linear; 0 for no such block
uint32_t largestExtendedBlock();                 // KB

// Figures of extended memory that MEM-like programs show, in KB.
struct XmsFigures {
    uint32_t totalKilobytes = 0;
    uint32_t freeKilobytes = 0;
    uint32_t largestFreeKilobytes = 0;
    uint16_t handlesInUse = 0;
    bool hmaInUse = false;
};
XmsFigures xmsFigures();

}  // namespace kernel

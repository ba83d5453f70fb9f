// DOS's own data at DOS_DATA_SEGMENT: the list of lists (first MCB segment at ES:BX-2,
// device chain from the NUL header, upper-memory fields), the InDOS and critical-error
// flags, and the country tables of the active code page.
#pragma once

#include <cstdint>

#include "kernel/memory/address_space.h"

namespace kernel {

// Offsets in DOS_DATA_SEGMENT.
constexpr uint16_t DOS_CRITICAL_ERROR_FLAG = 0x0010;   // byte, just below InDOS as DOS has it
constexpr uint16_t DOS_INDOS_FLAG = 0x0011;            // byte, what 34h points at
constexpr uint16_t DOS_RETURN_FAR = 0x1000;            // a RETF: device entry points (above
                                                      // the first 4 KB, which never runs)
constexpr uint16_t LIST_OF_LISTS = 0x0040;             // ES:BX of 52h
constexpr uint16_t DOS_DEVICE_HEADERS = 0x0100;        // CON, AUX, PRN ... after NUL
constexpr uint16_t DOS_COUNTRY_TABLES = 0x0200;        // the tables 6502h-6507h point at

// List-of-lists fields, relative to LIST_OF_LISTS.
constexpr int16_t LOL_FIRST_MCB = -2;                  // word
constexpr uint16_t LOL_FIRST_DPB = 0x00;               // dword, FFFF:FFFF none
constexpr uint16_t LOL_FIRST_SFT = 0x04;               // dword
constexpr uint16_t LOL_CLOCK_DEVICE = 0x08;            // dword
constexpr uint16_t LOL_CON_DEVICE = 0x0C;              // dword
constexpr uint16_t LOL_MAX_SECTOR = 0x10;              // word
constexpr uint16_t LOL_DISK_BUFFER = 0x12;             // dword
constexpr uint16_t LOL_CDS = 0x16;                     // dword
constexpr uint16_t LOL_FCB_TABLE = 0x1A;               // dword
constexpr uint16_t LOL_BLOCK_DEVICES = 0x20;           // byte
constexpr uint16_t LOL_LAST_DRIVE = 0x21;              // byte
constexpr uint16_t LOL_NUL_DEVICE = 0x22;              // 18-byte device header
constexpr uint16_t LOL_BUFFERS = 0x3F;                 // word
constexpr uint16_t LOL_BOOT_DRIVE = 0x43;              // byte, 1 = A
constexpr uint16_t LOL_UPPER_MEMORY_LINK = 0x66;       // byte, bit 0: upper memory linked
constexpr uint16_t LOL_FIRST_UPPER_MCB = 0x68;         // word, FFFFh: no upper memory

// Boot: the list of lists, the device chain and the flags; the first MCB segment is stored
// by the arena and the country tables by the country data.
void initialiseDosData(uint16_t firstMcbSegment);

}  // namespace kernel

// Processes: PSP layout, the current PSP, the shell's own process, version and exit codes.
#pragma once

#include <cstdint>

#include "memory.h"

namespace kernel {

// PSP fields.
constexpr uint16_t PSP_INT22 = 0x0A;
constexpr uint16_t PSP_INT23 = 0x0E;
constexpr uint16_t PSP_INT24 = 0x12;
constexpr uint16_t PSP_PARENT = 0x16;
constexpr uint16_t PSP_JFT = 0x18;            // 20 one-byte entries, FFh = closed
constexpr uint16_t PSP_ENVIRONMENT = 0x2C;
constexpr uint16_t PSP_JFT_SIZE = 0x32;
constexpr uint16_t PSP_JFT_POINTER = 0x34;
constexpr uint16_t PSP_FCB1 = 0x5C;
constexpr uint16_t PSP_FCB2 = 0x6C;
constexpr uint16_t PSP_COMMAND_TAIL = 0x80;   // length byte, then the text, then CR
constexpr uint16_t JFT_ENTRIES = 20;

// The OEM number 30h answers in BH.
constexpr uint8_t OWN_KERNEL_OEM_ID = 0x4B;
constexpr uint8_t DOS_MAJOR_VERSION = 5;
constexpr uint8_t DOS_MINOR_VERSION = 0;

// 50h/51h/62h: the running process.
uint16_t currentPsp();
void setCurrentPsp(uint16_t psp);
// The shell's PSP, created at boot.
uint16_t shellPsp();

// Builds a PSP at `segment` for a block of `paragraphs`: INT 20h at 0, top of memory, vectors
// 22h-24h from the vector table, parent, a JFT inherited from the parent's (unless `inherit` is
// false), environment and command tail (at most 126 bytes are stored; the length byte holds the
// real length only when the caller passes a longer tail on purpose, see the boot).
void createPsp(uint16_t segment, uint16_t paragraphs, uint16_t parent, uint16_t environment,
               const uint8_t* tail, uint16_t tailLength, bool inherit);

// 4Dh: AL exit code, AH kind (0 normal, 1 Ctrl-Break, 2 critical error, 3 resident).
uint16_t lastExitCode();
void setLastExitCode(uint16_t codeAndKind);

}  // namespace kernel

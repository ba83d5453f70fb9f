// Processes: PSP layout, the current PSP, the shell's own process, version and exit codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/machine.h"
#include "kernel/memory/address_space.h"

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

// The PSP as DOS lays it out.
struct ProgramSegmentPrefix {
    uint8_t int20[2];              // CD 20
    uint16_t memoryTop;            // first segment past the program's block
    uint8_t reserved04;
    uint8_t farCallDispatcher[5];  // CP/M-style entry
    uint32_t int22;                // terminate address
    uint32_t int23;                // Ctrl-Break handler
    uint32_t int24;                // critical-error handler
    uint16_t parent;
    uint8_t jft[JFT_ENTRIES];
    uint16_t environment;
    uint32_t savedStack;           // SS:SP at the last INT 21h
    uint16_t jftSize;
    uint32_t jftPointer;
    uint32_t previousPsp;
    uint8_t reserved3C[4];
    uint16_t version;              // what 30h answers this process (major, minor)
    uint8_t reserved42[14];
    uint8_t int21Return[3];        // CD 21 CB
    uint8_t reserved53[9];
    uint8_t fcb1[16];
    uint8_t fcb2[20];
    uint8_t tailLength;
    uint8_t tail[127];
} __attribute__((packed));
static_assert(sizeof(ProgramSegmentPrefix) == 256);
static_assert(offsetof(ProgramSegmentPrefix, int22) == PSP_INT22);
static_assert(offsetof(ProgramSegmentPrefix, int23) == PSP_INT23);
static_assert(offsetof(ProgramSegmentPrefix, int24) == PSP_INT24);
static_assert(offsetof(ProgramSegmentPrefix, parent) == PSP_PARENT);
static_assert(offsetof(ProgramSegmentPrefix, jft) == PSP_JFT);
static_assert(offsetof(ProgramSegmentPrefix, environment) == PSP_ENVIRONMENT);
static_assert(offsetof(ProgramSegmentPrefix, jftSize) == PSP_JFT_SIZE);
static_assert(offsetof(ProgramSegmentPrefix, jftPointer) == PSP_JFT_POINTER);
static_assert(offsetof(ProgramSegmentPrefix, version) == 0x40);
static_assert(offsetof(ProgramSegmentPrefix, int21Return) == 0x50);
static_assert(offsetof(ProgramSegmentPrefix, fcb1) == PSP_FCB1);
static_assert(offsetof(ProgramSegmentPrefix, fcb2) == PSP_FCB2);
static_assert(offsetof(ProgramSegmentPrefix, tailLength) == PSP_COMMAND_TAIL);

constexpr uint16_t PSP_PARAGRAPHS = sizeof(ProgramSegmentPrefix) / 16;
// The size of the largest environment block, in bytes.
constexpr uint32_t ENVIRONMENT_LIMIT = 0x8000;

// The OEM number 30h answers in BH, and this kernel's revision (BL.CH.CL) beside it.
constexpr uint8_t OWN_KERNEL_OEM_ID = 0x4B;
constexpr uint8_t DOS_MAJOR_VERSION = 5;
constexpr uint8_t DOS_MINOR_VERSION = 0;
constexpr uint8_t KERNEL_REVISION_MAJOR = 0;   // BL
constexpr uint8_t KERNEL_REVISION_MINOR = 1;   // CH
constexpr uint8_t KERNEL_REVISION_PATCH = 0;   // CL

// 30h: AL major, AH minor, BH OEM, BL/CH/CL the revision.
void getVersion(Registers& registers);

// The shell's own file, as COMSPEC and the environment trailer name it.
constexpr const char* SHELL_PATH = "Z:\\COMMAND.COM";

// 50h/51h/62h: the running process.
uint16_t currentPsp();
void setCurrentPsp(uint16_t psp);
// The shell's PSP, created at boot (a secondary shell run elsewhere may set its own).
uint16_t shellPsp();
void setShellPsp(uint16_t psp);

// Builds a PSP at `segment` for a block of `paragraphs`: INT 20h at 0, top of memory, vectors
// 22h-24h from the vector table, parent, a JFT inherited from the parent's through
// inheritHandles (unless `inherit` is false: all closed), environment, two blank FCBs and the
// command tail. The length byte holds min(tailLength, 255); at most 127 bytes of text are
// stored, followed by CR when the text leaves room for it. So a tail longer than 126 bytes
// reaches the program with its real length, which it can tell is too long.
void createPsp(uint16_t segment, uint16_t paragraphs, uint16_t parent, uint16_t environment,
               const uint8_t* tail, uint16_t tailLength, bool inherit);

// Boot: the shell's environment block (COMSPEC=Z:\COMMAND.COM, PATH=Z:\, then the --set
// entries, a later entry of the same name replacing the earlier one; trailer 1 and the
// shell's path) and its PSP (its own parent, owner of both blocks, command tail from the
// configuration). Returns the PSP segment, or 0 when the arena has no room.
uint16_t createShellProcess(const MachineConfig& config);

// 4Dh: AL exit code, AH kind (0 normal, 1 Ctrl-Break, 2 critical error, 3 resident).
uint16_t lastExitCode();
void setLastExitCode(uint16_t codeAndKind);

}  // namespace kernel

// EXEC and termination: loading .COM and .EXE programs into the arena and running them in the
// CPU; the shell's own file starts a secondary shell natively.
#pragma once

#include <cstdint>

#include "kernel/memory/address_space.h"

namespace kernel {

// 4B00h parameter block, as DOS lays it out.
struct ExecParameters {
    uint16_t environment = 0;      // 0: a copy of the parent's
    FarPointer commandTail;        // length byte, text, CR
    FarPointer fcb1;
    FarPointer fcb2;
};

// Loads and runs `path` to its end; returns DOS_OK (the exit code is then lastExitCode()) or
// the DOS error of the load (2 not found, 5 access denied, 8 no memory, 11 bad format ...).
// Works from native code and from a program's INT 21h (the parent's CPU state is kept).
uint16_t execProgram(const char* path, const ExecParameters& parameters);

// 4B01h: loads `path` as a child of the current process without running it. The child
// becomes the current process; its entry and stack come back in `entry` and `stack`, and the
// caller starts it (the program that asked jumps there itself).
uint16_t loadProgram(const char* path, const ExecParameters& parameters, FarPointer& entry,
                     FarPointer& stack);

// 4B03h: loads the image of `path` at `segment` (no PSP, no run), relocating .EXE images by
// `relocation`.
uint16_t loadOverlay(const char* path, uint16_t segment, uint16_t relocation);

// Runs a secondary shell for EXEC of the shell's own file: the shell registers this at boot.
// It gets the new PSP (environment and command tail already in it) and returns the exit code.
using SecondaryShellEntry = uint8_t (*)(uint16_t psp);
void setSecondaryShellEntry(SecondaryShellEntry entry);

// Exit kinds (4Dh's AH).
constexpr uint8_t EXIT_NORMAL = 0;
constexpr uint8_t EXIT_CTRL_BREAK = 1;
constexpr uint8_t EXIT_CRITICAL_ERROR = 2;
constexpr uint8_t EXIT_RESIDENT = 3;

// The exit code of a program the kernel ends itself (invalid opcode, halt, wild jump).
constexpr uint8_t EXIT_CODE_CRASHED = 0xFF;

// Ends the current program from a service it called (20h, 4Ch, 27h, 31h, Ctrl-Break, Abort):
// closes its files, frees its memory unless `residentParagraphs` is nonzero (the block is then
// cut to that size), restores INT 22h-24h from its PSP, records code and kind for 4Dh and
// makes the parent current; the CPU unwinds to the EXEC that started it. False (nothing done)
// when no program started by EXEC is running.
bool terminateProgram(uint8_t exitCode, uint8_t kind, uint16_t residentParagraphs = 0);

// Programs started by EXEC that have not ended (0: only the shell).
int programDepth();

// Boot: registers the termination used by Ctrl-Break and critical-error Abort.
void initialiseExec();

}  // namespace kernel

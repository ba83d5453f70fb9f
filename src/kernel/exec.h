// EXEC and termination: loading .COM and .EXE programs into the arena and running them in the
// CPU; the shell's own file starts a secondary shell natively.
#pragma once

#include <cstdint>

#include "memory.h"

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
uint16_t execProgram(const char* path, const ExecParameters& parameters);

// Runs a secondary shell for EXEC of the shell's own file: the shell registers this at boot.
// It gets the new PSP (environment and command tail already in it) and returns the exit code.
using SecondaryShellEntry = uint8_t (*)(uint16_t psp);
void setSecondaryShellEntry(SecondaryShellEntry entry);

}  // namespace kernel

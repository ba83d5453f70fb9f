// The machine configuration the host command line builds, and the boot that turns it into a
// running DOS machine (memory, devices, drives, the shell's process).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kernel {

struct DriveMount {
    char letter = 'C';          // 'A'..'Y' ('Z' is the built-in system drive)
    std::string hostPath;       // empty: a drive with no disk (drive not ready)
    bool readOnly = false;
};

struct MachineConfig {
    std::vector<DriveMount> drives;            // C: = the current folder unless given
    std::vector<std::string> environment;      // "NAME=VALUE" entries from --set, in order
    std::string shellCommandTail;              // the shell's command line, as a DOS command tail
    std::string printerFile;                   // --printer; empty: PRN not ready
    std::string executablePath;                // the host binary: Z:\COMMAND.COM
    bool clockGiven = false;                   // --clock
    int64_t clockStart = 0;                    // local date and time as seconds since 1970, no zone
    bool freezeClock = false;                  // --freeze-clock
    uint16_t country = 1;                      // --country
    uint16_t codePage = 437;                   // --codepage
    bool utf8Output = false;                   // --output=utf8
    uint32_t extendedMegabytes = 16;           // --memory: memory above 1 MB
    bool dpmiHost = true;                      // --no-dpmi turns the built-in DPMI host off
    // Puts the system drive's programs (SORT, MORE, FIND ...) on Z: once the drives are up.
    // They live above the kernel, so the host hands them in; nullptr leaves Z: with the shell.
    void (*installSystemPrograms)() = nullptr;
};

// The address space, low to high. The vector table is at 0000h, the BIOS data area at 0040h
// (bios_data.h), DOS's own data at DOS_DATA_SEGMENT (dos_data.h), then the conventional arena
// from FIRST_MCB_SEGMENT to 9FFFh; upper memory blocks lie between C800h and EFFFh (arena.h),
// and F000h-FFFFh is the ROM area where the interrupt stubs live.
constexpr uint16_t DOS_DATA_SEGMENT = 0x0060;
constexpr uint16_t FIRST_MCB_SEGMENT = 0x0200;
constexpr uint16_t ROM_SEGMENT = 0xF000;

// The configuration the machine was booted with.
extern MachineConfig machineConfig;

// Builds the machine: memory layout, BIOS data, devices and standard handles, drives, clock,
// country, and the shell's PSP and environment. Returns 0, or a one-line reason on failure.
const char* bootMachine(const MachineConfig& config);

// Ends the machine: restores the terminal and flushes output. Safe to call more than once.
void shutdownMachine();

}  // namespace kernel

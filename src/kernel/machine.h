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
};

// The configuration the machine was booted with.
extern MachineConfig machineConfig;

// Builds the machine: memory layout, BIOS data, devices and standard handles, drives, clock,
// country, and the shell's PSP and environment. Returns 0, or a one-line reason on failure.
const char* bootMachine(const MachineConfig& config);

// Ends the machine: restores the terminal and flushes output. Safe to call more than once.
void shutdownMachine();

}  // namespace kernel

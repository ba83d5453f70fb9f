// The machine's boot: lays out memory (vector table, BIOS data, DOS data, the arena), brings
// up each kernel part in dependency order and creates the shell's process.
#include <cstdio>
#include <cstring>

#include "kernel/clock/clock.h"
#include "kernel/console/console.h"
#include "kernel/country/country.h"
#include "kernel/dpmi/dpmi.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "kernel/machine.h"
#include "kernel/memory/arena.h"
#include "kernel/memory/bios_data.h"
#include "kernel/memory/dos_data.h"
#include "kernel/memory/extended_memory.h"
#include "kernel/memory/xms.h"
#include "kernel/process/process.h"
#include "kernel/services/native_services.h"

namespace kernel {

MachineConfig machineConfig;

const char* bootMachine(const MachineConfig& config) {
    machineConfig = config;
    // The address space starts out zeroed; only a second boot in the same process (tests) has to
    // clear it, and touching every page at the first would cost more than the rest of the boot.
    static bool booted = false;
    if (booted) std::memset(memory, 0, MEMORY_SIZE);
    booted = true;
    initialiseBiosData();
    initialiseDosData(FIRST_MCB_SEGMENT);
    initialiseArena(FIRST_MCB_SEGMENT);
    setCurrentPsp(0);
    setLastExitCode(0);
    initialiseClock(config.clockGiven, config.clockStart, config.freezeClock);
    // The case tables must be in place before anything compares names.
    if (!initialiseCountry(config.country, config.codePage))
        return "unknown country or code page (countries 1, 31, 33, 34, 39, 41, 44, 45, 46, 47, "
               "49, 81, 358; code pages 437, 850)";
    initialiseInterrupts();
    configureExtendedMemory(config.extendedMegabytes);
    initialiseExtendedMemory();
    initialiseXms();
    initialiseDpmi(config.dpmiHost);
    initialiseSystemServices();
    initialiseConsole();
    setUtf8Output(config.utf8Output);
    if (const char* reason = initialiseDrives(config)) return reason;
    if (config.installSystemPrograms) config.installSystemPrograms();
    uint16_t psp = createShellProcess(config);
    if (!psp) return "no room in DOS memory for the shell's environment";
    initialiseStandardHandles(psp);
    setCurrentPsp(psp);
    // As for any program, the disk transfer area starts over the command tail.
    setDta({psp, PSP_COMMAND_TAIL});
    return nullptr;
}

void shutdownMachine() {
    restoreConsole();
    std::fflush(nullptr);
}

}  // namespace kernel

// EXEC: running a loaded program in the CPU to its end (4B00h), loading one for a debugger
// (4B01h) or an overlay (4B03h), and the secondary shell for the shell's own file, which runs
// natively as a pseudo-process with its own PSP and environment copy.
#include "kernel/process/exec.h"

#include "kernel/console/console.h"
#include "kernel/console/console_output.h"
#include "kernel/cpu/cpu.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "kernel/files/host_paths.h"
#include "kernel/memory/arena.h"
#include "kernel/process/exec_load.h"
#include "kernel/process/process.h"
#include "kernel/services/native_services.h"

#include <unistd.h>

namespace kernel {

namespace {

SecondaryShellEntry secondaryShellEntry = nullptr;

// The end of a process that never ran in the CPU (the secondary shell, a failed start).
void endPseudoProcess(uint16_t psp, uint16_t parent, uint16_t exitCode) {
    closeAllHandles(psp);
    freeBlocksOwnedBy(psp);
    setVector(0x22, readFarPointer(psp, PSP_INT22));
    setVector(0x23, readFarPointer(psp, PSP_INT23));
    setVector(0x24, readFarPointer(psp, PSP_INT24));
    setCurrentPsp(parent);
    setLastExitCode(exitCode);
}

uint16_t runSecondaryShell(const LoadedChild& child) {
    FarPointer dta = getDta();
    setCurrentPsp(child.psp);
    setDta({child.psp, PSP_COMMAND_TAIL});
    uint8_t code = secondaryShellEntry(child.psp);
    noteHostChange();   // it may have run in a copy of the process, changing files unseen
    endPseudoProcess(child.psp, child.parent, code);
    setDta(dta);
    return DOS_OK;
}

}  // namespace

void setSecondaryShellEntry(SecondaryShellEntry entry) { secondaryShellEntry = entry; }

uint16_t execProgram(const char* path, const ExecParameters& parameters) {
    LoadedChild child;
    if (uint16_t error = loadChild(path, parameters, child)) return error;
    if (child.secondaryShell) {
        if (!secondaryShellEntry) {
            endPseudoProcess(child.psp, child.parent, 0);
            return ERROR_BAD_FORMAT;
        }
        return runSecondaryShell(child);
    }
    int level = cpuDepth() + 1;
    ProgramRun* run = openProgramRun(child.psp, level);
    if (!run) {
        endPseudoProcess(child.psp, child.parent, 0);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    FarPointer dta = getDta();
    CpuState* saved = cpuDepth() > 0 ? saveCpuState() : nullptr;
    setCurrentPsp(child.psp);
    setDta({child.psp, PSP_COMMAND_TAIL});
    if (cpuDepth() == 0) screenProgramStarts();
    Registers registers = child.start;
    flushConsoleOutput();
    runCpu(registers);
    flushConsoleOutput();   // a program's output is out when it ends
    if (!run->ended) {
        // The run came back without the program ending (a stray return to a sentinel).
        setCurrentPsp(child.psp);
        terminateProgram(EXIT_CODE_CRASHED, EXIT_CRITICAL_ERROR);
    }
    clearUnwind();
    closeProgramRun();
    restoreCpuState(saved);
    setDta(dta);
    // The shell has the screen again once no program is left in the CPU.
    if (cpuDepth() == 0) screenReturnsToShell();
    return DOS_OK;
}

uint16_t loadProgram(const char* path, const ExecParameters& parameters, FarPointer& entry,
                     FarPointer& stack) {
    LoadedChild child;
    if (uint16_t error = loadChild(path, parameters, child)) return error;
    if (child.secondaryShell) {
        endPseudoProcess(child.psp, child.parent, 0);
        return ERROR_BAD_FORMAT;
    }
    // DOS hands the loaded program AX on top of its stack.
    Registers& r = child.start;
    r.sp = uint16_t(r.sp - 2);
    writeWord(r.ss, r.sp, r.ax);
    entry = {r.cs, r.ip};
    stack = {r.ss, r.sp};
    setCurrentPsp(child.psp);
    setDta({child.psp, PSP_COMMAND_TAIL});
    return DOS_OK;
}

uint16_t loadOverlay(const char* path, uint16_t segment, uint16_t relocation) {
    ProgramFile file;
    if (uint16_t error = openProgramFile(path, file)) return error;
    ExeHeader header{};
    uint16_t error = DOS_OK;
    bool exe = file.size >= sizeof header && readAt(file, &header, sizeof header, 0) &&
               isExeHeader(header);
    if (exe) {
        error = loadExeImage(file, header, segment, relocation);
    } else if (linearAddress(segment, 0) + file.size > MEMORY_SIZE) {
        error = ERROR_NOT_ENOUGH_MEMORY;
    } else if (file.size && !readAt(file, hostAddress(segment, 0), file.size, 0)) {
        error = ERROR_BAD_FORMAT;
    } else {
        invalidateCode(linearAddress(segment, 0), linearAddress(segment, 0) + file.size);
    }
    return error;
}

}  // namespace kernel

// Program termination: INT 20h, 22h, 27h and the common end of every program (21h 00h, 31h,
// 4Ch, Ctrl-Break, critical-error Abort, faults): files closed, memory freed or kept
// resident, vectors 22h-24h back from the PSP, exit code and kind recorded, parent current.
#include <cstring>

#include "kernel/cpu/cpu.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/devices/critical_error.h"
#include "kernel/dpmi/dpmi.h"
#include "kernel/files/handles.h"
#include "kernel/memory/arena.h"
#include "kernel/process/exec.h"
#include "kernel/process/process.h"
#include "kernel/services/native_services.h"

namespace kernel {

namespace {

constexpr int MAX_PROGRAM_RUNS = 40;
ProgramRun runs[MAX_PROGRAM_RUNS];
int runCount = 0;

bool terminateForBreakOrAbort(uint8_t kind) { return terminateProgram(0, kind); }

constexpr int MAX_LOADED_CHILDREN = 8;
uint16_t loadedChildren[MAX_LOADED_CHILDREN];
int loadedCount = 0;

// What every end shares: files, memory, vectors, exit code, the parent made current.
void endProcess(uint16_t psp, uint8_t exitCode, uint8_t kind, uint16_t residentParagraphs) {
    endDpmiClient(psp);
    if (kind == EXIT_RESIDENT) {
        // A resident program keeps its files and its block, cut to what it asked for (never
        // below its PSP).
        uint16_t paragraphs = residentParagraphs < 6 ? 6 : residentParagraphs;
        uint16_t largest = 0;
        resizeMemory(psp, paragraphs, largest);
    } else {
        closeAllHandles(psp);
        freeBlocksOwnedBy(psp);
    }
    setVector(0x22, readFarPointer(psp, PSP_INT22));
    setVector(0x23, readFarPointer(psp, PSP_INT23));
    setVector(0x24, readFarPointer(psp, PSP_INT24));
    uint16_t parent = readWord(psp, PSP_PARENT);
    setCurrentPsp(parent && parent != psp ? parent : shellPsp());
    setLastExitCode(uint16_t(kind << 8 | exitCode));
}

}  // namespace

ProgramRun* openProgramRun(uint16_t psp, int level) {
    if (runCount >= MAX_PROGRAM_RUNS) return nullptr;
    runs[runCount] = ProgramRun{psp, level, false};
    return &runs[runCount++];
}

void closeProgramRun() {
    if (runCount > 0) --runCount;
}

int programDepth() { return runCount; }

bool terminateProgram(uint8_t exitCode, uint8_t kind, uint16_t residentParagraphs) {
    if (runCount == 0) return false;
    ProgramRun& run = runs[runCount - 1];
    if (run.ended) return false;
    // Only the program itself ends this way: a secondary shell it started (a process of its
    // own, current while it runs) is not a program in the CPU.
    uint16_t psp = run.psp;
    if (currentPsp() != psp) return false;
    run.ended = true;
    endProcess(psp, exitCode, kind, residentParagraphs);
    unwindFrom(run.level);
    return true;
}

void noteLoadedChild(uint16_t psp) {
    if (loadedCount < MAX_LOADED_CHILDREN) loadedChildren[loadedCount++] = psp;
}

bool endLoadedChild(uint8_t exitCode, uint8_t kind, uint16_t residentParagraphs,
                    Registers& registers) {
    uint16_t psp = currentPsp();
    int found = -1;
    for (int i = 0; i < loadedCount; ++i)
        if (loadedChildren[i] == psp) found = i;
    if (found < 0) return false;
    loadedChildren[found] = loadedChildren[--loadedCount];
    uint16_t parent = readWord(psp, PSP_PARENT);
    FarPointer back = readFarPointer(psp, PSP_INT22);
    endProcess(psp, exitCode, kind, residentParagraphs);
    registers.ss = readWord(parent, 0x30);
    registers.sp = readWord(parent, 0x2E);
    registers.cs = back.segment;
    registers.ip = back.offset;
    setCarry(registers, false);
    return true;
}

// INT 20h: end with code 0 (CS is the PSP by convention; the current process ends).
void int20(Registers& registers) {
    if (!terminateProgram(0, EXIT_NORMAL)) endLoadedChild(0, EXIT_NORMAL, 0, registers);
}

// INT 22h is the terminate address, not a service: a program that calls it has ended.
void int22(Registers&) { terminateProgram(0, EXIT_NORMAL); }

// INT 27h: stay resident with DX bytes (rounded up to paragraphs).
void int27(Registers& registers) {
    uint32_t paragraphs = (uint32_t(registers.dx) + 15) / 16;
    uint16_t resident = uint16_t(paragraphs ? paragraphs : 1);
    if (!terminateProgram(0, EXIT_RESIDENT, resident))
        endLoadedChild(0, EXIT_RESIDENT, resident, registers);
}

void initialiseExec() { setProgramTerminator(terminateForBreakOrAbort); }

}  // namespace kernel

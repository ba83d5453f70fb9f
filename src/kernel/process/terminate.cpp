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

struct LoadedChild {
    uint16_t psp = 0;
    FarPointer vectorsBefore[256];
};
constexpr int MAX_LOADED_CHILDREN = 8;
LoadedChild loadedChildren[MAX_LOADED_CHILDREN];
int loadedCount = 0;

void saveVectors(FarPointer (&vectors)[256]) {
    for (int n = 0; n < 256; ++n) vectors[n] = getVector(uint8_t(n));
}

// A program that ends without staying resident may leave hooks behind; a vector into the memory
// it is about to give up goes back to what it was before the program ran, so that nothing
// calls into whatever reuses that memory.
void unhookReleasedMemory(uint16_t psp, const FarPointer (&before)[256]) {
    for (int n = 0; n < 256; ++n) {
        FarPointer vector = getVector(uint8_t(n));
        if (vector == before[n]) continue;
        if (inBlockOwnedBy(psp, linearAddress(vector.segment, vector.offset)))
            setVector(uint8_t(n), before[n]);
    }
}

// What every end shares: files, memory, vectors, exit code, the parent made current.
void endProcess(uint16_t psp, uint8_t exitCode, uint8_t kind, uint16_t residentParagraphs,
                const FarPointer (&vectorsBefore)[256]) {
    endDpmiClient(psp);
    if (kind == EXIT_RESIDENT) {
        // A resident program keeps its files and its block, cut to what it asked for (never
        // below its PSP).
        uint16_t paragraphs = residentParagraphs < 6 ? 6 : residentParagraphs;
        uint16_t largest = 0;
        resizeMemory(psp, paragraphs, largest);
    } else {
        closeAllHandles(psp);
        unhookReleasedMemory(psp, vectorsBefore);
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
    ProgramRun& run = runs[runCount++];
    run.psp = psp;
    run.level = level;
    run.ended = false;
    saveVectors(run.vectorsBefore);
    return &run;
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
    endProcess(psp, exitCode, kind, residentParagraphs, run.vectorsBefore);
    unwindFrom(run.level);
    return true;
}

void noteLoadedChild(uint16_t psp) {
    if (loadedCount >= MAX_LOADED_CHILDREN) return;
    LoadedChild& child = loadedChildren[loadedCount++];
    child.psp = psp;
    saveVectors(child.vectorsBefore);
}

bool endLoadedChild(uint8_t exitCode, uint8_t kind, uint16_t residentParagraphs,
                    Registers& registers) {
    uint16_t psp = currentPsp();
    int found = -1;
    for (int i = 0; i < loadedCount; ++i)
        if (loadedChildren[i].psp == psp) found = i;
    if (found < 0) return false;
    FarPointer before[256];
    std::memcpy(before, loadedChildren[found].vectorsBefore, sizeof before);
    loadedChildren[found] = loadedChildren[--loadedCount];
    uint16_t parent = readWord(psp, PSP_PARENT);
    FarPointer back = readFarPointer(psp, PSP_INT22);
    endProcess(psp, exitCode, kind, residentParagraphs, before);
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

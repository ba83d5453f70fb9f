// Fuzz target: the .COM and .EXE loader with hostile files. The input's first byte picks the
// file's name (.COM or .EXE) and the load: EXEC's load without running (4B01h) or an overlay
// load (4B03h) into a block of its own; the rest is the file. Whatever the header says, the
// load stays inside DOS memory, and EXEC's load leaves a sound memory chain (an overlay may
// overrun its block, and a stack may lie anywhere: DOS trusts the program there).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_kernel_machine.h"
#include "kernel/memory/arena.h"
#include "kernel/process/exec.h"
#include "kernel/process/process.h"

using namespace kernel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t mode = data[0];
    bootFuzzMachine();
    const char* name = mode & 1 ? "C:\\P.EXE" : "C:\\P.COM";
    writeFuzzFile(fuzzFolders().c + (mode & 1 ? "/p.exe" : "/p.com"),
                  std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    ExecParameters parameters;
    if (mode & 2) {
        uint16_t segment = 0, largest = 0;
        uint16_t paragraphs = uint16_t(((mode >> 2) + 1) * 64);
        if (allocateMemory(paragraphs, segment, largest) == 0)
            loadOverlay(name, segment, uint16_t(mode & 0x80 ? segment : 0));
    } else {
        FarPointer entry, stack;
        bool loaded = loadProgram(name, parameters, entry, stack) == 0;
        // The loader puts AX on the stack the header names, as DOS does: a stack outside the
        // program's block is the program's own doing, like any write it makes.
        uint16_t psp = currentPsp();
        uint32_t blockStart = linearAddress(psp, 0);
        uint32_t blockEnd = blockStart + uint32_t(loadMcb(uint16_t(psp - 1)).size) * 16;
        uint32_t top = linearAddress(stack.segment, stack.offset);
        bool stackInBlock = top >= blockStart && top + 2 <= blockEnd;
        if ((!loaded || stackInBlock) && checkArena() != 0) {
            fuzzFailure("the memory chain is damaged after a load");
        }
    }
    shutdownMachine();
    return 0;
}

// The shell on a freshly booted fuzz machine: the system library's and the shell's state
// started afresh, the catalogue and resident module from a shell file on the read-only drive
// D:, the context block made, as start-up leaves them before the first command line.
#pragma once

#include <csetjmp>
#include <cstdio>
#include <iterator>

#include "batch/batch.h"
#include "context/context.h"
#include "dos/country_info.h"
#include "dos/dos_call.h"
#include "dos/environment.h"
#include "dos/heap.h"
#include "dos/library_state.h"
#include "dos/stream.h"
#include "fuzz_kernel_machine.h"
#include "kernel/cpu/interrupts.h"
#include "messages/resources.h"
#include "programs/filters.h"
#include "shell/break.h"
#include "shell/shell_state.h"
#include "shell/startup.h"

// Where the shell's ways of ending (abandonShell, damage found in the DOS memory chain) come
// back to instead of ending the fuzzer.
inline std::jmp_buf& fuzzShellEnd() {
    static std::jmp_buf point;
    return point;
}

inline void fuzzShellEnded(int) { std::longjmp(fuzzShellEnd(), 1); }

inline void setUpFuzzShellOnce() {
    static bool done = [] {
        quietStandardStreams();
        std::ifstream in(KELVASH_BINARY_DIR "/messages/resources.bin", std::ios::binary);
        std::string blocks(std::istreambuf_iterator<char>(in), {});
        if (blocks.empty()) {
            std::fprintf(stderr, "fuzz: no resource blocks in " KELVASH_BINARY_DIR "\n");
            std::abort();
        }
        writeFuzzFile(fuzzFolders().d + "/shell.com",
                      std::string("\x7F" "ELF stand-in for the load image") + blocks);
        registerShellHooks();
        return true;
    }();
    (void)done;
}

// Boots and starts the shell's state. Call setjmp(fuzzShellEnd()) before running anything.
inline void startFuzzShell() {
    setUpFuzzShellOnce();
    bootFuzzMachine(kernel::initialiseFilters);
    dosLibrary = DosLibrary{};
    dosLibrary.shellEndHandler = fuzzShellEnded;
    initialiseStandardStreams();
    loadCountryInfo();
    shell = Shell{};
    shell.mayExit = 1;
    shell.stepsBeforeBreak = 200;
    shell.startup.options = StartupOptions{};
    shell.shellPath = heapDuplicate("D:\\SHELL.COM");
    envStoreComspec(shell.shellPath);
    dosLibrary.shellInitialising = false;
    installCtrlBreakHandler();
    shell.residentModuleSegment = loadResidentModule(false);
    if (shell.residentModuleSegment != 0) {
        uint16_t entry = kernel::readWord(shell.residentModuleSegment, MODULE_INT24_ENTRY_WORD);
        dosSetVector(0x24, {shell.residentModuleSegment, entry});
    }
    createContextBlock();
}

// What every input must leave: a sound heap. The machine itself is rebuilt by the next boot.
inline void finishFuzzShell() {
    while (shell.batch.chain != nullptr) popBatchContext();
    freeStringsResource();
    streamFlush(standardOutput);
    streamFlush(standardError);
    if (heapVerify() != 0) {
        fuzzFailure("the near heap is damaged");
    }
    kernel::shutdownMachine();
}

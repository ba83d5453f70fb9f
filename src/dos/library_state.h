// The system library's state: one record, every field with its start value, and its one
// instance. A forked secondary shell keeps it (its heap holds the caller's strings, its
// streams the caller's handles); the tests start it afresh with one assignment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/country_info.h"
#include "dos/dos_memory.h"
#include "dos/environment.h"
#include "dos/heap.h"
#include "dos/near_strings.h"
#include "dos/stream.h"
#include "dos/swap_mode.h"

constexpr uint32_t HEAP_NO_BLOCK = 0xFFFFFFFF;
constexpr int KEPT_LOOKUP_RESULTS = 3;

// The near heap's arena and free list; an arena not yet initialised is made on first use.
struct HeapState {
    alignas(16) uint8_t arena[DEFAULT_HEAP_CAPACITY] = {};
    size_t capacity = 0;
    uint32_t firstFree = HEAP_NO_BLOCK;
    bool initialised = false;
};

struct DosLibrary {
    uint16_t ownPsp = 0;       // the shell's PSP; 0: the kernel's current one
    uint16_t lastError = 0;    // the last DOS error a wrapper saw
    // How the shell ends after damage; null: exit(), which runs the exit handlers.
    ShellEndHandler shellEndHandler = nullptr;
    int chainCheckNesting = 1;   // the memory chain is walked when this drops to 0

    uint16_t environmentPolicy = ENV_UPPER_MEMORY_FIRST;   // ENV_* bits
    // True from load until start-up has stored COMSPEC; a full environment is then not reported.
    bool shellInitialising = true;
    char* keptLookups[KEPT_LOOKUP_RESULTS] = {};   // getEnvVariable's last results, newest first

    CountryInfo country = {};
    bool countryCurrent = false;   // `country` was read since it was last forgotten

    TokenizerState tokenizer;
    uint16_t swapMode = SWAP_UNAVAILABLE;

    // The standard streams over handles 0, 1 and 2 (initialiseStandardStreams looks at whether
    // they are devices).
    Stream input = {.handle = 0, .forReading = true, .forWriting = false, .ownsHandle = false};
    Stream output = {.handle = 1, .forWriting = true, .ownsHandle = false, .unbuffered = true};
    Stream error = {.handle = 2, .forWriting = true, .ownsHandle = false, .unbuffered = true};
    bool streamExitHandlerSet = false;   // their flush at exit is registered
    uint16_t streamLastError = 0;        // why the last openStream failed

    HeapState heap;
};

extern DosLibrary dosLibrary;

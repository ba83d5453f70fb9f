// The shell's state: one record, every field with its start value, and its one instance. The
// command loop, start-up and the commands named beside each field write it; a forked secondary
// shell and the tests start afresh with resetShell(), which is the only reset there is.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "context/context.h"
#include "files/copy.h"
#include "files/file_commands.h"
#include "input/line_editor.h"
#include "kernel/files/handles.h"
#include "kernel/memory/address_space.h"

struct BatchContext;

// Start-up's own options and what its exit handler needs.
struct StartupOptions {
    uint16_t optionError = 0;
    uint16_t helpAsked = 0;         // /? (an option error that is no refusal)
    uint16_t skipStartupFile = 0;   // /D
    uint16_t failAll = 0;           // /F
    uint16_t lowLoad = 0;           // /LOW, accepted only
    uint16_t environmentSize = 0;   // /E:n
    uint16_t lSize = 0;             // /L:n
    uint16_t uSize = 0;             // /U:n
    char* startupFile = nullptr;    // /P:file
};
struct StartupState {
    StartupOptions options;
    uint16_t savedParentPsp = 0;   // put back into the PSP when the shell ends
    bool exitHandlerRan = false;
    std::jmp_buf restartPoint = {};   // where abandonShell continues
};

// Handles 0 and 1 as they were before the running line (or CTTY's new terminal); -1: empty.
struct RedirectionState {
    int16_t savedStdin = -1;
    int16_t savedStdout = -1;
    int lineDepth = 0;   // nonzero while executeLine runs a line
};

// Bytes of a batch file from `start` on. Kept from one open to the next only when both opens
// gave the same stamp; otherwise it serves the open that filled it and is then stale.
constexpr size_t BATCH_WINDOW_SIZE = 4096;   // more than a line: a line needs one fill at most
constexpr size_t BATCH_WINDOW_COUNT = 2;     // a batch file and the one it calls
struct BatchWindow {
    bool stamped = false;          // `stamp` says what file state the bytes belong to
    kernel::FileStamp stamp;
    int32_t start = 0;
    uint32_t length = 0;           // 0: nothing read yet
    bool reachesEnd = false;       // the fill ended early: the file ends at start + length
    uint64_t lastUse = 0;
    uint8_t bytes[BATCH_WINDOW_SIZE] = {};
};
struct BatchState {
    BatchContext* chain = nullptr;   // the running batch files and FOR loops, innermost first
    BatchWindow windows[BATCH_WINDOW_COUNT] = {};
    uint64_t windowUses = 0;
};

struct ContextState {
    uint16_t segment = 0;              // the context block; 0 when there is none
    uint16_t parkDuringExec = 1;       // park the block on the heap while a program runs
                                       // (LOADHIGH and LOADFIX clear it for theirs)
    char* parkedCopy = nullptr;        // the parked block, owned
    uint16_t parkedBytes = 0;
    // One row per tag 2..7, in tag order: the limits are part of the block's size.
    ContextTagState tags[LAST_TAG - FIRST_TAG + 1] = {
        {256, 0, 0, 0},     // TAG_HISTORY
        {256, 0, 0, 0},     // TAG_DIRECTORY_STACK
        {5, 0, 0, 0},       // TAG_BATCH_NESTING
        {65535, 0, 0, 0},   // TAG_LAST_DIRECTORY
        {65535, 0, 0, 0},   // TAG_SWAP_INFO
        {1024, 0, 0, 0},    // TAG_ALIASES
    };
};

struct DelSwitches {
    bool promptEach = false;   // /P
    bool verbose = false;      // /V
};
// The switches of the command now running; each command clears its own when it starts.
struct CommandSwitches {
    uint16_t callSwapThis = 0;         // CALL /S
    uint16_t callNoSwap = 0;           // CALL /N
    uint16_t dateAskSuppressed = 0;    // DATE and TIME /D or /T
    char* loadRegions = nullptr;       // LOADHIGH /L, owned
    uint16_t loadSingleBlock = 0;      // LOADHIGH /S
    uint16_t setPrompt = 0;            // SET /P
    uint16_t setKeepCase = 0;          // SET /C
    uint16_t verDosVersion = 0;        // VER /R
    uint16_t verWarranty = 0;          // VER /W
    uint16_t verRedistribution = 0;    // VER /D
    uint16_t verContributors = 0;      // VER /C
    DelSwitches del;
    CopySwitches copy;
    DirSettings dir;                   // DIR's, reset at the start of every DIR
};

struct DirListingState {
    bool separatorPending = false;           // a blank line goes before each further heading
    // The working path of the listing in progress: the directory, with its '\', that bare /S
    // listings print in front of each name.
    const char* listedDirectory = nullptr;
};

// What a process of the shell makes once and keeps for its life. A secondary shell, a copy
// of its caller's process, keeps them too: the blocks are the caller's in the copied arena,
// and the stubs are installed in the copied kernel already.
struct ProcessResources {
    bool exchangeTried = false;
    uint16_t exchangeSegment = 0;     // installed commands' name and line (0: no memory)
    bool execBufferTried = false;
    uint16_t execBufferSegment = 0;   // EXEC's parameter block, tail and FCBs (0: no memory)
    kernel::FarPointer ctrlBreakStub = {0, 0};      // INT 23h (segment 0: not installed)
    kernel::FarPointer failErrorsStub = {0, 0};     // INT 24h before the resident module
};

struct Shell {
    // The command loop's flags.
    uint16_t echoOn = 1;              // batch lines are echoed before they run
    uint16_t traceCount = 0;          // nonzero: each command needs a Yes before it runs
    uint16_t errorLevel = 0;          // exit code of the last external program
    int hostFailure = 0;              // what the host's exit code reports (host_exit.h), 0: none
    uint16_t exitRequested = 0;       // EXIT was given; never cleared
    uint16_t mayExit = 0;             // the shell may end (0 for a permanent shell)
    uint16_t lineFromKeyboard = 0;    // this turn's line was typed, not read from a batch file
    uint16_t currentHelpMessage = 0;  // help text of the internal command now running (0: none)
    uint16_t breakCount = 0;          // Ctrl-Break events not yet acted on
    uint16_t abortAllBatches = 0;     // All was answered to the terminate-batch question
    // Nonzero: after this many batch lines and FOR steps every batch file ends as after a
    // Ctrl-Break answered All, and so does every later one (the fuzzers bound endless batch
    // loops with it).
    uint32_t stepsBeforeBreak = 0;

    // Start-up's options that later commands consult.
    uint16_t swapDefault = 0;         // /SWAP: hand programs to the kernel by default
    uint16_t keepMessagesLoaded = 0;  // /MSG: the catalogue stays loaded while programs run
    uint16_t exclamationOption = 0;   // /!: carried across a kernel hand-over only
    uint16_t startupResult = 0;       // 7 after /C: start-up ends the shell after the command

    // The shell's own file (the value COMSPEC gets), an owned string, or null before it is known.
    char* shellPath = nullptr;
    // Position of the .SWP extension's first letter in shellPath when the shell was started
    // from its .SWP twin; 0 otherwise.
    uint16_t swapExtensionOffset = 0;
    uint16_t residentModuleSegment = 0;   // the loaded resident module (0: none)

    StartupState startup;
    RedirectionState redirection;
    BatchState batch;
    ContextState context;
    ScreenPosition editOrigin;   // where the edited line's first character is shown
    char* foundProgram = nullptr;   // the last program search's answer, owned
    CommandSwitches switches;
    DirListingState dirListing;
    int secondaryReportPipe = -1;   // a secondary shell's way back to its caller
    ProcessResources process;
};

extern Shell shell;

// Starts the shell's state afresh; what ProcessResources holds is kept.
void resetShell();

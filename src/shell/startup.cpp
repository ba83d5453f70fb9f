// The shell's entry: process set-up, its own command line (options, the shell's path, a
// terminal device, /C or /K), COMSPEC and the environment, the resident module, the start-up
// batch file of a permanent shell, the banner; and the way out, which a permanent shell refuses.
#include "shell/startup.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "base/allocation_failure.h"
#include "context/context.h"
#include "dos/dos_call.h"
#include "dos/environment.h"
#include "dos/far_memory.h"
#include "dos/heap.h"
#include "dos/library_state.h"
#include "dos/stream.h"
#include "dos/swap_mode.h"
#include "files/paths.h"
#include "kernel/console/console_output.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/process/process.h"
#include "messages/messages.h"
#include "messages/resources.h"
#include "options/options.h"
#include "shell/break.h"
#include "shell/command_loop.h"
#include "shell/commands.h"
#include "shell/external.h"
#include "shell/host_exit.h"
#include "shell/shell_state.h"
#include "shell/signal_cleanup.h"
#include "text/splitters.h"

const char* const SHELL_VERSION = KELVASH_VERSION;

namespace {

constexpr const char* PRODUCT_NAME = "Kelvash";
constexpr size_t SHELL_PATH_LIMIT = 32767;
constexpr uint16_t TAIL_LENGTH_LIMIT = 126;
constexpr size_t COMMAND_BUFFER_SIZE = 256;
constexpr const char* DEFAULT_STARTUP_FILE = "\\autoexec.bat";

// Texts that must work without the catalogue.
constexpr const char* NO_SHELL_PATH_TEXT =
    "Kelvash executable not found.\nYou must specify the complete path to COMMAND.COM\n"
    "as the first argument of COMMAND, for instance:\nC:\\WREN\n";
constexpr const char* REFUSAL_TEXT =
    "\r\n\r\nThe shell is about to be terminated, though, this is\r\n"
    "forbidden (usually by enabling the \"/P\" option).\r\n"
    "You must reboot the system or, if this shell runs in\r\n"
    "a multitasking environment, terminate this process/task manually.\r\n";

void shellExitHandler() {
    if (shell.startup.exitHandlerRan) return;
    shell.startup.exitHandlerRan = true;
    streamFlush(standardOutput);
    streamFlush(standardError);
    freeStringsResource();
    uint16_t parent = shell.startup.savedParentPsp;
    if (parent != 0) kernel::writeWord(ownPsp(), kernel::PSP_PARENT, parent);
    // The allocation-failure sweep compares what stays allocated with a run without failures:
    // more is a leaked block. The caches of the last lookups go first: what they hold depends
    // on the path taken.
    if (allocationFailureTesting()) {
        for (char*& kept : dosLibrary.keptLookups) {
            heapFree(kept);
            kept = nullptr;
        }
        heapFree(shell.foundProgram);
        shell.foundProgram = nullptr;
        std::fprintf(stderr, "kelvash: near heap %s, %zu bytes in use at exit\n",
                     heapVerify() == 0 ? "sound" : "DAMAGED", heapCapacity() - heapFreeBytes());
    }
}

// INT 24h until the resident module is loaded: every critical error fails (AL = 3).
void failAllCriticalErrors(kernel::Registers& registers) { kernel::setLow(registers.ax, 3); }

bool equalsIgnoringCase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// /C and /K end the options: what follows is the command; both also take any longer name
// that begins with their letter.
int16_t runCommandAndExit(const char*, int, const char*) {
    shell.startupResult = 7;
    return OPTION_STOP;
}
int16_t runCommandAndStay(const char*, int, const char*) { return OPTION_STOP; }

// /P makes the shell permanent; /P:file also names its start-up file.
int16_t becomePermanent(const char* name, int polarity, const char* argument) {
    shell.mayExit = 0;
    if (argument == nullptr) return OPTION_ACCEPTED;
    return setStringOption(name, polarity, argument, shell.startup.options.startupFile);
}

int16_t showShellHelp(const char*, int, const char*) {
    shell.startup.options.optionError = 1;
    shell.startup.options.helpAsked = 1;
    return OPTION_ACCEPTED;
}

constexpr OptionRow SHELL_OPTIONS[] = {
    {'C', OptionKind::Action, nullptr, nullptr, runCommandAndExit, nullptr, true},
    {'K', OptionKind::Action, nullptr, nullptr, runCommandAndStay, nullptr, true},
    booleanWordOption("LOW", shell.startup.options.lowLoad),
    booleanWordOption("MSG", shell.keepMessagesLoaded),
    booleanWordOption("SWAP", shell.swapDefault),
    booleanOption('D', shell.startup.options.skipStartupFile),
    numberOption('E', shell.startup.options.environmentSize),
    booleanOption('F', shell.startup.options.failAll),
    numberOption('L', shell.startup.options.lSize),
    numberOption('U', shell.startup.options.uSize),
    booleanOption('Y', shell.traceCount),
    booleanOption('!', shell.exclamationOption),
    actionOption('P', becomePermanent),
    actionOption('?', showShellHelp),
};

// A word of the command line that is not an option: the shell's path, then a terminal device.
struct PositionalState {
    bool pathGiven = false;
    bool deviceGiven = false;
};

void takePositionalWord(char* word, PositionalState& state) {
    if (state.pathGiven && state.deviceGiven) {
        errorTooManyParameters(word);
        shell.startup.options.optionError = 1;
        return;
    }
    uint16_t result = adoptShellPath(false, word);
    if (result == 2 && !state.deviceGiven) {
        commandCtty(word);
        state.deviceGiven = true;
    } else if (state.pathGiven) {
        commandCtty(word);   // reports message 54 when the word is not a device
        state.deviceGiven = true;
    } else if (result != 0) {
        adoptShellPath(true, word);
    } else {
        state.pathGiven = true;
    }
}

// A command line longer than a tail holds: the tail's length says 127 and CMDLINE holds the
// whole line behind the program's name. Returns a heap copy of the shell's part, or nullptr
// for an ordinary tail. CMDLINE is the parent's message to this start only, so it goes.
char* takeLongCommandLine() {
    if (kernel::readByte(ownPsp(), kernel::PSP_COMMAND_TAIL) != LONG_TAIL_LENGTH) return nullptr;
    uint16_t environment = envResolve(0);
    uint16_t offset = envFindEntry(environment, LONG_COMMAND_LINE_VARIABLE);
    if (offset == ENV_NOT_FOUND) return nullptr;
    char* whole = envGetValueCopy(environment, LONG_COMMAND_LINE_VARIABLE);
    envDeleteEntry(environment, offset);
    if (whole == nullptr) return nullptr;
    char* rest = wordEnd(whole);
    if (*rest == ' ' || *rest == '\t') ++rest;
    char* tail = heapDuplicate(rest);
    heapFree(whole);
    return tail;
}

// Reads the command line; returns the start of the /C or /K command text, or nullptr.
char* readShellCommandLine(char* tail) {
    PositionalState state;
    char* position = tail;
    for (;;) {
        int16_t status = skipLeadingOptions(&position, SHELL_OPTIONS);
        if (status == OPTION_STOP) {
            if (*position == '/') return position + 2;
            errorQuotedCommandOption();
            return nullptr;
        }
        if (status != OPTION_ACCEPTED) {
            shell.startup.options.optionError = 1;
            return nullptr;
        }
        if (*position == '\0') return nullptr;
        char* end = wordEnd(position);
        char* word = copyUnquoted(position, end);
        if (word == nullptr) {
            errorOutOfMemory();
            return nullptr;
        }
        takePositionalWord(word, state);
        heapFree(word);
        position = end;
    }
}

// The kernel's swap query (4BFEh): this machine has none, so swapping stays unavailable.
void querySwapRestart() {
    Registers registers;
    registers.ax = 0x4BFE;
    registers.dx = 'N' | ('V' << 8);
    if (dosCall(registers) != 0) {
        dosLibrary.swapMode = SWAP_UNAVAILABLE;
        if (registers.ax == 5) shell.residentModuleSegment = registers.bx;
    }
}

// Runs text as the first line of a command loop that stops when no batch line is left.
void runAsFirstLine(const char* text) {
    char line[COMMAND_BUFFER_SIZE];
    std::strncpy(line, text, COMMAND_BUFFER_SIZE - 1);
    line[COMMAND_BUFFER_SIZE - 1] = '\0';
    commandLoop(1, line);
}

void runPermanentStartup() {
    StartupOptions& options = shell.startup.options;
    shell.startupResult = 0;
    const char* file = options.startupFile != nullptr ? options.startupFile : DEFAULT_STARTUP_FILE;
    printBanner();
    if (options.skipStartupFile) {
        printMessage(MSG_BYPASSING, file);
    } else {
        uint16_t attributes = fileAttributes(file);
        if (attributes != 0 && !(attributes & ATTR_DIRECTORY)) {
            runAsFirstLine(file);
        } else {
            if (options.startupFile != nullptr) errorNamedFileNotFound(options.startupFile);
            char empty[1] = {'\0'};
            commandDate(empty);
            empty[0] = '\0';
            commandTime(empty);
        }
    }
    heapFree(options.startupFile);
    options.startupFile = nullptr;
}

void sleepMilliseconds(long milliseconds) {
    kernel::flushConsoleOutput();
    timespec delay{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    nanosleep(&delay, nullptr);
}

}  // namespace

void printBanner() { streamPrintf(standardOutput, "\n%s %s\n", PRODUCT_NAME, SHELL_VERSION); }

uint16_t adoptShellPath(bool verbose, const char* path) {
    size_t length = path != nullptr ? std::strlen(path) : 0;
    if (length == 0 || length >= SHELL_PATH_LIMIT) {
        if (verbose) errorSyntax(nullptr);
        return 4;
    }
    char* candidate = heapDuplicate(path);
    if (candidate == nullptr) {
        if (verbose) errorOutOfMemory();
        return 4;
    }
    bool qualified = std::strlen(candidate) >= 3 && candidate[1] == ':' && candidate[2] == '\\' &&
                     ((candidate[0] | 0x20) >= 'a' && (candidate[0] | 0x20) <= 'z');
    if (!qualified) {
        char* absolute = fullPath(candidate);
        heapFree(candidate);
        if (absolute == nullptr) {
            if (verbose) errorOutOfMemory();
            return 4;
        }
        candidate = absolute;
        if (verbose) errorShellPathNotQualified(candidate);
    }
    length = std::strlen(candidate);
    while (length > 0 && candidate[length - 1] == '\\') candidate[--length] = '\0';
    // "C:" is what is left of a root.
    bool directory = length == 2 && candidate[1] == ':';
    if (!directory) directory = (fileAttributes(candidate) & ATTR_DIRECTORY) != 0;
    if (directory) {
        auto grown = static_cast<char*>(heapResize(candidate, length + sizeof("\\COMMAND.COM")));
        if (grown == nullptr) {
            heapFree(candidate);
            if (verbose) errorOutOfMemory();
            return 4;
        }
        candidate = grown;
        std::strcpy(candidate + length, "\\COMMAND.COM");
    }
    uint16_t valid = isValidShellFile(candidate);
    if (valid != 0) {
        if (verbose) {
            if (valid == 2) errorShellIsDevice(candidate);
            else if (valid == 3) errorInvalidShellFile(candidate);
            else errorOpenFile(candidate);
        }
        heapFree(candidate);
        return valid;
    }
    heapFree(shell.shellPath);
    shell.shellPath = candidate;
    shell.swapExtensionOffset = 0;
    char* name = fileNamePart(candidate);
    char* dot = std::strrchr(name, '.');
    if (dot != nullptr && equalsIgnoringCase(dot + 1, "SWP")) {
        std::memcpy(dot + 1, "COM", 3);
        shell.swapExtensionOffset = uint16_t(dot + 1 - candidate);
    }
    return 0;
}

uint16_t startShell() {
    StartupOptions& options = shell.startup.options;
    uint16_t psp = ownPsp();
    shell.startup.savedParentPsp = kernel::readWord(psp, kernel::PSP_PARENT);
    std::atexit(shellExitHandler);
    kernel::writeWord(psp, kernel::PSP_PARENT, psp);

    initialiseStandardStreams();   // line-buffered on a device, buffered on a file
    installCtrlBreakHandler();
    FarPointer& failStub = shell.process.failErrorsStub;
    if (failStub.segment == 0) failStub = kernel::installNativeHandler(failAllCriticalErrors);
    dosSetVector(0x24, failStub);

    querySwapRestart();
    envDropForeignEnvironment();
    shell.traceCount = 0;
    shell.startup.options = StartupOptions{};

    if (char* trailer = envTrailerPath()) {
        adoptShellPath(false, trailer);
        heapFree(trailer);
    }
    envClearTrailer(0);

    // Until the options say /P the shell may end: one that cannot even read its command line
    // (no memory) ends rather than refusing to for ever.
    shell.mayExit = 1;
    char* tail = takeLongCommandLine();
    if (tail == nullptr) {
        uint16_t tailLength = kernel::readByte(psp, kernel::PSP_COMMAND_TAIL);
        if (tailLength > TAIL_LENGTH_LIMIT) {
            errorCorruptCommandLine();
            tailLength = 0;
        }
        tail = static_cast<char*>(heapAllocate(tailLength + 1u));
        if (tail == nullptr) {
            errorOutOfMemory();
            return 4;
        }
        nearFromFar(tail, {psp, uint16_t(kernel::PSP_COMMAND_TAIL + 1)}, tailLength);
        tail[tailLength] = '\0';
    }

    char* command = readShellCommandLine(tail);
    if (command != nullptr && std::strlen(command) >= COMMAND_BUFFER_SIZE) {
        // Cut short, the command would run as something else; nothing runs, and the shell
        // ends rather than reading commands from its input.
        errorLineTooLong();
        noteHostFailure(HOST_EXIT_REFUSED);
        heapFree(tail);
        return 1;
    }

    if (shell.shellPath == nullptr) {
        streamPrintf(standardOutput, "%s\n", NO_SHELL_PATH_TEXT);
        heapFree(tail);
        return 1;
    }
    envPrepareAtStartup(options.environmentSize);
    envStoreComspec(shell.shellPath);
    dosLibrary.shellInitialising = false;

    if (shell.residentModuleSegment == 0) {
        shell.residentModuleSegment = loadResidentModule(options.failAll != 0);
        if (shell.residentModuleSegment == 0) {
            errorResidentModule();
            heapFree(tail);
            return 4;
        }
    }
    createContext();
    uint16_t entry = kernel::readWord(shell.residentModuleSegment, MODULE_INT24_ENTRY_WORD);
    dosSetVector(0x24, {shell.residentModuleSegment, entry});

    if (options.lSize != 0) errorSwitchLNotImplemented();
    if (options.uSize != 0) errorSwitchUNotImplemented();
    bool showBanner = shell.traceCount == 0;
    if (options.optionError) printHelpText(MSG_SHELL_HELP);
    if (options.optionError && !options.helpAsked) noteHostFailure(HOST_EXIT_REFUSED);
    if ((options.optionError || shell.exitRequested) && shell.mayExit == 1) {
        heapFree(tail);
        return 7;
    }
    if (shell.mayExit == 0) {
        showBanner = false;
        runPermanentStartup();
    }
    if (command != nullptr) {
        runAsFirstLine(command);
        heapFree(tail);
        return shell.startupResult;
    }
    heapFree(tail);
    if (showBanner) {
        printBanner();
        streamPutChar('\n', standardOutput);
        listCommandsAndFeatures();
        streamPutChar('\n', standardOutput);
    }
    return 0;
}

void refuseTermination() {
    for (;;) {
        // The text holds its own CR LF pairs, so it goes out as it stands.
        streamFlush(standardOutput);
        uint16_t written = 0;
        dosWrite(1, REFUSAL_TEXT, uint16_t(std::strlen(REFUSAL_TEXT)), written);
        streamPutChar('\n', standardOutput);
        streamFlush(standardOutput);
        soundBeep();
        sleepMilliseconds(1000);
    }
}

void abandonShell(int code) { std::longjmp(shell.startup.restartPoint, code); }

int shellMain() {
    registerShellHooks();
    registerSecondaryShell();
    installSignalCleanup();
    if (setjmp(shell.startup.restartPoint) == 0) {
        if (startShell() == 0) commandLoop(0, nullptr);
    }
    if (shell.mayExit == 0) refuseTermination();
    // No kernel hand-over exists here, so there is no restart to cancel.
    shellExitHandler();
    return 0;
}

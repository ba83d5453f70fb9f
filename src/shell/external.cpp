// External execution: a bare drive name changes the drive; otherwise the program is found
// along PATH and started as a batch file or run through EXEC, its exit code kept in
// shell.errorLevel.
#include "shell/external.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "batch/batch.h"
#include "context/context.h"
#include "dos/country_info.h"
#include "dos/dos_call.h"
#include "dos/dos_memory.h"
#include "dos/environment.h"
#include "dos/far_memory.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "dos/swap_mode.h"
#include "files/paths.h"
#include "kernel/process/exec.h"
#include "messages/messages.h"
#include "messages/resources.h"
#include "shell/break.h"
#include "shell/host_exit.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

namespace {

// EXEC's buffers in DOS memory, where the kernel and the program read them: the command
// tail (length byte, text, CR, NUL) and the two file control blocks.
constexpr uint16_t TAIL_OFFSET = 0;
constexpr uint16_t TAIL_SIZE = 128;
constexpr uint16_t FCB1_OFFSET = TAIL_OFFSET + TAIL_SIZE;
constexpr uint16_t FCB_SIZE = 37;
constexpr uint16_t FCB2_OFFSET = FCB1_OFFSET + FCB_SIZE;
constexpr uint16_t EXEC_BUFFER_BYTES = FCB2_OFFSET + FCB_SIZE;
static_assert(COMMAND_TAIL_LIMIT + 3 <= TAIL_SIZE);

uint16_t execBufferSegment() {
    ProcessResources& process = shell.process;
    if (!process.execBufferTried) {
        process.execBufferTried = true;
        process.execBufferSegment =
            allocateDosMemory(bytesToParagraphs(EXEC_BUFFER_BYTES), ALLOC_KEEP_STRATEGY);
    }
    return process.execBufferSegment;
}

// A blank FCB: drive 0, an empty name and extension.
void blankFcb(uint16_t segment, uint16_t offset) {
    farMemSet({segment, offset}, 0, FCB_SIZE);
    farMemSet({segment, uint16_t(offset + 1)}, ' ', 11);
}

// DOS 29h, mode 1 (leading separators skipped). Returns the offset where the parse stopped;
// ok is false when DOS answered FFh (invalid drive).
uint16_t parseFcb(uint16_t segment, uint16_t textOffset, uint16_t fcbOffset, bool& ok) {
    Registers registers;
    registers.ax = 0x2901;
    registers.ds = segment;
    registers.si = textOffset;
    registers.es = segment;
    registers.di = fcbOffset;
    bool failed = dosCall(registers) != 0 || kernel::low(registers.ax) == 0xFF;
    ok = !failed;
    return failed ? textOffset : registers.si;
}


// CMDLINE = the program's path and its arguments, for a program whose line a tail cannot hold.
bool storeLongCommandLine(const char* path, const char* arguments) {
    size_t size = std::strlen(path) + std::strlen(arguments) + 2;
    char* whole = static_cast<char*>(heapAllocate(size));
    if (whole == nullptr) return false;
    bool blank = *arguments == ' ' || *arguments == '\t';
    std::snprintf(whole, size, "%s%s%s", path, blank ? "" : " ", arguments);
    bool stored = setEnvVariable(LONG_COMMAND_LINE_VARIABLE, whole) == 0;
    heapFree(whole);
    return stored;
}

}  // namespace

uint16_t changeDrive(char letter) {
    uint8_t drive = uint8_t(asciiUpper(letter) - 'A');
    dosSelectDrive(drive);
    if (dosCurrentDrive() != drive) {
        errorInvalidDrive(drive);
        return 1;
    }
    return 0;
}

const char* findProgram(const char* name, bool& memoryShort) {
    heapFree(shell.foundProgram);
    shell.foundProgram = nullptr;
    char* found = searchExecutable(name, memoryShort);
    if (found == nullptr) return nullptr;
    shell.foundProgram = resolvePath(found);
    heapFree(found);
    memoryShort = shell.foundProgram == nullptr;
    return shell.foundProgram;
}

uint16_t childExitCode(uint16_t execResult) {
    if (execResult != 0) return execResult;
    uint16_t codeAndKind = dosExitCode();
    uint16_t code = codeAndKind & 0xFF;
    if ((codeAndKind >> 8) == 1) {
        // Ended by Ctrl-Break: a running batch file should ask whether to stop. At the prompt
        // nothing is left to stop, and a pending break would turn the next key typed into
        // Ctrl-C and lose it.
        if (shell.batch.chain != nullptr) shell.breakCount = 1;
        if (code == 0) code = 3;
        noteHostFailure(HOST_EXIT_BREAK);
    }
    return code;
}

uint16_t runProgram(const char* path, const char* arguments) {
    forgetCountryInfo();
    uint16_t segment = execBufferSegment();
    if (segment == 0) return 8;   // as DOS answers a load without memory
    size_t length = std::strlen(arguments);
    bool longLine = length > COMMAND_TAIL_LIMIT;
    if (longLine) {
        // Too long for a tail: the tail says 127 and holds what fits, CMDLINE the whole line.
        if (!storeLongCommandLine(path, arguments)) return 8;
        kernel::writeByte(segment, TAIL_OFFSET, LONG_TAIL_LENGTH);
        farFromNear({segment, TAIL_OFFSET + 1}, arguments, LONG_TAIL_LENGTH - 1);
        kernel::writeByte(segment, uint16_t(TAIL_OFFSET + LONG_TAIL_LENGTH), '\r');
    } else {
        kernel::writeByte(segment, TAIL_OFFSET, uint8_t(length));
        farFromNear({segment, TAIL_OFFSET + 1}, arguments, uint16_t(length));
        kernel::writeByte(segment, uint16_t(TAIL_OFFSET + 1 + length), '\r');
        kernel::writeByte(segment, uint16_t(TAIL_OFFSET + 2 + length), 0);
    }

    blankFcb(segment, FCB1_OFFSET);
    blankFcb(segment, FCB2_OFFSET);
    bool ok = false;
    uint16_t next = parseFcb(segment, TAIL_OFFSET + 1, FCB1_OFFSET, ok);
    if (ok) parseFcb(segment, next, FCB2_OFFSET, ok);
    else blankFcb(segment, FCB1_OFFSET);

    kernel::ExecParameters parameters;
    parameters.environment = 0;
    parameters.commandTail = {segment, TAIL_OFFSET};
    parameters.fcb1 = {segment, FCB1_OFFSET};
    parameters.fcb2 = {segment, FCB2_OFFSET};
    streamFlush(standardOutput);
    streamFlush(standardError);
    parkContext();
    uint16_t result = kernel::execProgram(path, parameters);
    checkChainAfterProgram();
    restoreContext();
    if (longLine) setEnvVariable(LONG_COMMAND_LINE_VARIABLE, nullptr);
    // The program may have read ahead of the shell on handle 0.
    streamDiscardInput(standardInput);
    return childExitCode(result);
}

void setErrorLevel(uint16_t code) {
    if (code == 0xFFFF) {
        streamPrintf(standardError, "executing spawnl function: %s\n", std::strerror(errno));
        return;
    }
    shell.errorLevel = code;
}

uint16_t runExternalCommand(const char* name, const char* arguments) {
    if (std::strlen(name) == 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return changeDrive(name[0]);
    if (hasWildcards(name)) {
        errorBadCommand(name);
        noteHostFailure(HOST_EXIT_NOT_FOUND);
        return 1;
    }
    bool memoryShort = false;
    const char* path = findProgram(name, memoryShort);
    if (path == nullptr && memoryShort) {
        errorOutOfMemory();
        return 1;
    }
    if (path == nullptr) {
        errorBadCommand(name);
        noteHostFailure(HOST_EXIT_NOT_FOUND);
        return 1;
    }
    if (hasExtension(path, "BAT")) return startBatchFile(path, name, arguments);
    if (!hasExtension(path, "EXE") && !hasExtension(path, "COM")) {
        errorBadCommand(name);
        noteHostFailure(HOST_EXIT_NOT_FOUND);
        return 1;
    }
    if (!shell.keepMessagesLoaded) freeStringsResource();
    // This kernel offers no hand-over, so the swap mode stays SWAP_UNAVAILABLE and every
    // program runs here.

    // While the program runs, Ctrl-Break ends it through the resident module's entry.
    if (shell.residentModuleSegment != 0)
        dosSetVector(0x23, {shell.residentModuleSegment, MODULE_BREAK_EXIT});
    uint16_t code = runProgram(path, arguments);
    installCtrlBreakHandler();
    envClearTrailer(0);
    setErrorLevel(code);
    return 0;
}

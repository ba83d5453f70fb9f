// Running one expanded line: alias expansion, the trace question, then either dispatch of the
// whole line or redirection and pipes, with each stage but the last writing a temporary file
// that the next one reads. Handles 0 and 1 are always put back before the line is done.
#include "shell/execute_line.h"

#include <cstring>

#include "dos/device_handles.h"
#include "dos/dos_call.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "input/prompt.h"
#include "kernel/console/console_output.h"
#include "kernel/devices/critical_error.h"
#include "messages/messages.h"
#include "shell/dispatch.h"
#include "shell/expand.h"
#include "shell/pipe_files.h"
#include "shell/redirection.h"
#include "shell/shell_state.h"

namespace {

constexpr size_t EXECUTE_LINE_CAPACITY = 256;
constexpr unsigned PIPE_WRITE_MODE = OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE;

// The trace question: true when the user answered Yes.
bool confirmLine(const char* line) {
    showPrompt();
    streamPuts(line, standardOutput);
    return askUser(MSG_TRACE_QUESTION) == PromptAnswer::Yes;
}

void duplicateInto(int16_t& slot, uint16_t handle) {
    uint16_t copy;
    if (dosDuplicate(handle, copy) == 0) slot = int16_t(copy);
}

// Makes `opened` (a fresh handle, or -1) handle `target`. False when it did not open; an open
// handle that landed elsewhere is moved onto the target.
bool installAs(int opened, uint16_t target) {
    if (opened < 0) return false;
    if (opened != target) {
        uint16_t moved = dosForceDuplicate(uint16_t(opened), target);
        dosClose(uint16_t(opened));
        if (moved != 0) return false;
    }
    return true;
}

// The per-line state that the clean-up releases.
struct LineFiles {
    char* inputName = nullptr;
    char* outputName = nullptr;
    char* writing = nullptr;   // the temporary file a stage writes
    char* reading = nullptr;   // the temporary file the current stage reads
};

void cleanUp(LineFiles& files) {
    restoreStandardHandles();
    deleteTempFile(files.reading);
    deleteTempFile(files.writing);
    heapFree(files.inputName);
    heapFree(files.outputName);
}

void flushOutput() {
    streamFlush(standardOutput);
    streamFlush(standardError);
}

// Output of the shell's own command that the file could not take (a full disk): said once, and
// ERRORLEVEL 1. A program writes its handles itself and answers for its own output; a device
// has had its critical error already.
void reportLostOutput(const char* name) {
    flushOutput();
    if (!streamFailed(standardOutput)) return;
    streamClearError(standardOutput);
    if (isDeviceHandle(1)) return;
    errorWriteFile(name);
    shell.errorLevel = 1;
}

// The standard streams follow handles 0 and 1 whenever those move.
void handlesMoved() { initialiseStandardStreams(); }

// After pipes, the last stage writes where the line's output went before.
void restoreOutputForLastStage() {
    dosClose(1);
    dosForceDuplicate(uint16_t(shell.redirection.savedStdout), 1);
    dosClose(uint16_t(shell.redirection.savedStdout));
    shell.redirection.savedStdout = -1;
    handlesMoved();
}

void runRedirected(char* line, LineFiles& files) {
    OutputMode mode = OutputMode::Truncate;
    int stages = parseRedirections(line, &files.inputName, &files.outputName, &mode);
    if (stages < 0) return;

    if (files.inputName != nullptr || stages > 1) duplicateInto(shell.redirection.savedStdin, 0);
    if (files.inputName != nullptr) {
        dosClose(0);
        int opened = openFileByName(files.inputName, OPEN_READ, PERMISSION_DEFAULT);
        if (opened != 0) {
            if (opened > 0) dosClose(uint16_t(opened));
            errorRedirectInput(files.inputName);
            return;
        }
        handlesMoved();
    }
    if (files.outputName != nullptr || stages > 1) duplicateInto(shell.redirection.savedStdout, 1);

    char* stage = line;
    for (int i = 1; i < stages; ++i) {
        flushOutput();
        dosClose(1);
        files.writing = createPipeFile();
        if (files.writing == nullptr) return;
        if (!installAs(dosOpen(files.writing, PIPE_WRITE_MODE, PERMISSION_DEFAULT), 1)) {
            errorTemporaryFile();
            return;
        }
        handlesMoved();
        dispatchCommand(stage);
        reportLostOutput(files.writing);
        dosClose(1);
        int16_t savedStdout = shell.redirection.savedStdout;
        if (savedStdout >= 0) dosForceDuplicate(uint16_t(savedStdout), 1);
        dosClose(0);
        deleteTempFile(files.reading);
        files.reading = files.writing;
        files.writing = nullptr;
        bool opened = installAs(dosOpen(files.reading, OPEN_READ, PERMISSION_DEFAULT), 0);
        handlesMoved();
        if (!opened) {
            errorTemporaryFile();
            return;
        }
        stage += std::strlen(stage) + 1;
    }

    if (files.outputName != nullptr) {
        flushOutput();
        dosClose(1);
        unsigned openMode = OPEN_WRITE | OPEN_CREATE |
                            (mode == OutputMode::Append ? OPEN_APPEND : OPEN_TRUNCATE);
        int opened = openFileByName(files.outputName, openMode, PERMISSION_DEFAULT);
        if (opened != 1) {
            if (opened > 1) dosClose(uint16_t(opened));
            handlesMoved();
            errorRedirectOutput(files.outputName);
            return;
        }
        handlesMoved();
    } else if (shell.redirection.savedStdout >= 0) {
        flushOutput();
        restoreOutputForLastStage();
    }
    dispatchCommand(stage);
    if (files.outputName != nullptr) reportLostOutput(files.outputName);
}

}  // namespace

void executeLine(char* line, bool withRedirection) {
    expandAliases(line, EXECUTE_LINE_CAPACITY);
    if (shell.traceCount != 0 && !confirmLine(line)) return;
    // A new line: an Abort before is done with.
    if (shell.redirection.lineDepth == 0) kernel::clearShellAbort();
    ++shell.redirection.lineDepth;
    if (!withRedirection) {
        dispatchCommand(line);
    } else {
        LineFiles files;
        runRedirected(line, files);
        flushOutput();
        cleanUp(files);
    }
    --shell.redirection.lineDepth;
    kernel::flushConsoleOutputForTerminal();   // a command's output is on the screen when done
}

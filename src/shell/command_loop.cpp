// The command loop: each turn takes a line from the running batch file or FOR loop, or from
// the keyboard, handles the ? prefix and FOR, expands variables, echoes batch lines and runs
// the line.
#include "shell/command_loop.h"

#include <algorithm>
#include <cstring>

#include "base/host_memory.h"
#include "batch/batch.h"
#include "batch/for_loop.h"
#include "dos/device_handles.h"
#include "dos/dos_call.h"
#include "dos/heap.h"
#include "dos/library_state.h"
#include "dos/stream.h"
#include "dos/swap_mode.h"
#include "input/prompt.h"
#include "kernel/console/console.h"
#include "messages/messages.h"
#include "shell/commands.h"
#include "shell/execute_line.h"
#include "shell/expand.h"
#include "shell/host_exit.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

namespace {

// Standard input is the NUL device, or has reached its end: the keyboard gives no more lines.
bool keyboardExhausted() {
    uint16_t info = getDeviceInfo(0);
    if ((info & DEVICE_BIT_CHARACTER) && (info & DEVICE_BIT_NULL)) return true;
    return kernel::keyboardInputEnded() || streamAtEnd(standardInput);
}

void writeNewline() { streamPutChar('\n', standardOutput); }

// A host allocation of the line just run had to use the reserve: the line could finish, but
// the next may not; the user hears of it once.
void reportHostMemoryShortage() {
    if (hostMemoryRanShort()) errorOutOfMemory();
}

}  // namespace

uint16_t commandLoop(uint16_t stopWhenNoBatchLine, char* firstLine) {
    for (;;) {
        shell.lineFromKeyboard = 0;
        uint16_t echoThisLine = 0;
        bool traceThisLine = false;

        char* buffer = nullptr;
        char* line = firstLine;
        if (line != nullptr) {
            firstLine = nullptr;
        } else {
            buffer = static_cast<char*>(heapAllocate(LINE_BUFFER_SIZE));
            if (buffer == nullptr) {
                errorOutOfMemory();
                // Running batch files cannot go on without a line: they end, which gives their
                // memory back, and the keyboard's turn comes next.
                bool batchRan = shell.batch.chain != nullptr;
                while (shell.batch.chain != nullptr) popBatchContext();
                if (!batchRan || stopWhenNoBatchLine) return 1;
                continue;
            }
            line = readBatchLine(echoThisLine, buffer, LINE_BUFFER_SIZE - 1);
            if (line == nullptr && shell.batch.chain != nullptr) {
                // A FOR loop was abandoned (no memory, its context is gone): the batch file
                // around it goes on.
                heapFree(buffer);
                continue;
            }
            if (line == nullptr) {
                if (stopWhenNoBatchLine || keyboardExhausted()) {
                    heapFree(buffer);
                    return 0;
                }
                shell.lineFromKeyboard = 1;
                clearHostFailure();   // at the prompt, the host's code is the last line's
                readCommandLine(buffer, LINE_BUFFER_SIZE - 1);
                line = buffer;
                shell.traceCount = 0;   // single-stepping ends at the keyboard
            }
        }

        shell.currentHelpMessage = 0;
        line = skipDelimiters(line);
        bool turnDone = false;
        if (*line == '?') {
            line = skipDelimiters(line + 1);
            if (*line == '\0') {
                listCommandsAndFeatures();
                turnDone = true;
            } else {
                traceThisLine = true;
                echoThisLine = 0;
            }
        }
        if (!turnDone && recogniseFor(line)) turnDone = true;
        if (turnDone) {
            heapFree(buffer);
            reportHostMemoryShortage();
            if (shell.mayExit && shell.exitRequested) return 0;
            continue;
        }

        char expanded[EXPANSION_BUFFER_SIZE];
        bool fits = expandVariables(line, expanded);
        heapFree(buffer);
        if (!fits) {
            errorLineTooLong();
        } else {
            if (echoThisLine) {
                showPrompt();
                streamPuts(expanded, standardOutput);
                writeNewline();
            }
            if (expanded[0] != '\0') {
                if (dosLibrary.swapMode != SWAP_UNAVAILABLE)
                    dosLibrary.swapMode = shell.swapDefault ? SWAP_THIS_PROGRAM : SWAP_NONE;
                if (traceThisLine) ++shell.traceCount;
                executeLine(expanded, true);
                if (traceThisLine && shell.traceCount != 0) --shell.traceCount;
                if (echoThisLine || shell.echoOn) writeNewline();
            }
        }
        reportHostMemoryShortage();
        if (shell.mayExit && shell.exitRequested) return 0;
    }
}

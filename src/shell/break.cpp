// Ctrl-Break: INT 23h only counts presses; checkBreak, polled by the batch reader and by long
// commands, decides what a pending break means and asks the terminate-batch question.
#include "shell/break.h"

#include <cstdio>
#include <cstring>

#include "batch/batch.h"
#include "dos/dos_call.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "kernel/console/console.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/devices/critical_error.h"
#include "messages/messages.h"
#include "shell/host_exit.h"
#include "shell/shell_state.h"

namespace {

// Straight to the screen: the question must be seen even when standard output is redirected
// (and without a terminal it goes to standard error, out of the captured output).
void writeConsole(const char* text) {
    streamFlush(standardOutput);
    kernel::questionWrite(reinterpret_cast<const uint8_t*>(text), uint32_t(std::strlen(text)));
}

// The terminate-batch question: Yes, No or All (All also when it cannot be asked).
PromptAnswer askTerminateBatch() {
    const char* question = nullptr;
    char* message = splitPromptMessage(MSG_TERMINATE_BATCH, &question);
    if (message == nullptr) return PromptAnswer::All;

    const BatchContext* head = shell.batch.chain;
    char* unknown = nullptr;
    const char* name = head != nullptr ? head->name : nullptr;
    if (name == nullptr) {
        unknown = fetchMessage(MSG_UNKNOWN);
        name = unknown != nullptr ? unknown : "<<unknown>>";
    }
    size_t size = std::strlen(question) + std::strlen(name) + 1;
    char* text = static_cast<char*>(heapAllocate(size));
    if (text != nullptr) {
        std::snprintf(text, size, question, name);
        writeConsole(text);
        heapFree(text);
    } else {
        writeConsole(question);
    }
    heapFree(unknown);

    PromptAnswer answer = PromptAnswer::None;
    while (answer == PromptAnswer::None) {
        uint16_t key = readKey();
        if (key < 0x100) answer = lookupAnswer(message, key);
        if (answer == PromptAnswer::None) {
            if (kernel::keyboardInputEnded() || kernel::redirectedInputEnded())
                answer = PromptAnswer::All;
            else soundBeep();
        }
    }
    writeConsole("\r\n");
    heapFree(message);
    return answer;
}

}  // namespace

uint16_t checkBreak(uint16_t mode) {
    if (mode == BREAK_BATCH_DONE) {
        shell.abortAllBatches = 0;
        return 0;
    }
    // Abort at a critical error of the command's own file work ends the command (and a FOR
    // running it), unasked; the batch file goes on with its next line.
    if (mode == BREAK_BATCH_LINE) kernel::clearShellAbort();
    else if (kernel::shellWorkAborted()) return 1;
    bool asks = mode == BREAK_BATCH_LINE || (mode == BREAK_COMMAND && shell.batch.chain != nullptr);
    if (shell.abortAllBatches) return 1;
    if ((mode == BREAK_BATCH_LINE || mode == BREAK_FOR_STEP) && shell.stepsBeforeBreak != 0) {
        // Once spent, the budget stays at its last step: later batch files end at once too.
        if (shell.stepsBeforeBreak == 1) {
            shell.abortAllBatches = 1;
            return 1;
        }
        --shell.stepsBeforeBreak;
    }
    // Between batch lines and FOR steps the keyboard is looked at as DOS does on console I/O:
    // a loop of lines that print nothing must still stop on Ctrl-C (or a host SIGINT), which
    // reaches shell.breakCount through INT 23h.
    if (shell.breakCount == 0 && (mode == BREAK_BATCH_LINE || mode == BREAK_FOR_STEP))
        kernel::checkCtrlBreak(true);
    if (shell.breakCount == 0) return 0;
    if (!asks) {
        shell.breakCount = 0;
        noteHostFailure(HOST_EXIT_BREAK);
        return 1;
    }
    PromptAnswer answer = askTerminateBatch();
    shell.breakCount = 0;
    if (answer == PromptAnswer::No) return 0;
    noteHostFailure(HOST_EXIT_BREAK);
    if (answer != PromptAnswer::Yes) shell.abortAllBatches = 1;
    return 1;
}

void ctrlBreakHandler(kernel::Registers& registers) {
    ++shell.breakCount;
    kernel::setCarry(registers, false);
}

void installCtrlBreakHandler() {
    FarPointer& stub = shell.process.ctrlBreakStub;
    if (stub.segment == 0) stub = kernel::installNativeHandler(ctrlBreakHandler);
    dosSetVector(0x23, stub);
}

// CALL: runs a command inside an empty context of its own, so that a batch file it starts
// takes that context over and the caller resumes when it ends.
#include "batch/batch.h"
#include "batch/batch_commands.h"
#include "dos/library_state.h"
#include "dos/swap_mode.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/commands.h"
#include "shell/shell_state.h"

namespace {

// /Y turns tracing on or off for the called file and what follows.
constexpr OptionRow CALL_OPTIONS[] = {
    booleanOption('S', shell.switches.callSwapThis),
    booleanOption('N', shell.switches.callNoSwap),
    booleanOption('Y', shell.traceCount),
};

bool stillInChain(const BatchContext* context) {
    for (const BatchContext* c = shell.batch.chain; c != nullptr; c = c->next)
        if (c == context) return true;
    return false;
}

}  // namespace

uint16_t commandCall(char* arguments) {
    BatchContext* context = pushBatchContext();
    if (context == nullptr) return 1;
    shell.switches.callSwapThis = shell.switches.callNoSwap = 0;
    char* text = arguments;
    int16_t status = skipLeadingOptions(&text, CALL_OPTIONS);
    if (status != OPTION_ACCEPTED) {
        discardBatchContext(context);
        return static_cast<uint16_t>(status);
    }
    if (dosLibrary.swapMode != SWAP_UNAVAILABLE) {
        if (shell.switches.callSwapThis) dosLibrary.swapMode = SWAP_THIS_PROGRAM;
        if (shell.switches.callNoSwap) dosLibrary.swapMode = SWAP_NONE;
    }
    executeNestedLine(text);
    if (dosLibrary.swapMode != SWAP_UNAVAILABLE) dosLibrary.swapMode = SWAP_NONE;
    // No batch file took the context over: it goes without putting back its echo state, so
    // CALL ECHO OFF acts on the caller. (GOTO without a label may have removed it already.)
    if (stillInChain(context) && context->file == nullptr && context->name == nullptr)
        discardBatchContext(context);
    return 0;
}


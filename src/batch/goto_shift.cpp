// GOTO and SHIFT: steering the running batch file through its head context.
#include <cctype>

#include "batch/batch.h"
#include "dos/heap.h"
#include "messages/messages.h"
#include "shell/commands.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

uint16_t commandGoto(char* arguments) {
    // GOTO inside a FOR command ends the loop.
    while (shell.batch.chain != nullptr && shell.batch.chain->forVariable != nullptr)
        popBatchContext();
    if (shell.batch.chain == nullptr) return 1;
    char* text = arguments;
    if (*text == ':') text = skipDelimiters(text + 1);
    if (*text == '\0') {
        errorGotoLabelMissing();
        popBatchContext();
        return 1;
    }
    *wordEnd(text) = '\0';
    char* label = heapDuplicate(text);
    if (label == nullptr) {
        errorOutOfMemory();
        return 1;
    }
    heapFree(shell.batch.chain->label);
    shell.batch.chain->label = label;
    shell.batch.chain->restart = 1;
    return 0;
}

uint16_t commandShift(char* arguments) {
    if (shell.batch.chain == nullptr) return 1;
    char* text = arguments;
    if (matchKeyword(text, "down", 4) && *text == '\0') {
        if (shell.batch.chain->shift > 0) --shell.batch.chain->shift;
    } else {
        ++shell.batch.chain->shift;
    }
    return 0;
}


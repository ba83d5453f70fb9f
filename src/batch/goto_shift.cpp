// GOTO and SHIFT: steering the running batch file through its head context.
#include <cctype>

#include "batch/batch.h"
#include "dos/heap.h"
#include "messages/messages.h"
#include "shell/commands.h"
#include "text/splitters.h"

uint16_t commandGoto(char* arguments) {
    // GOTO inside a FOR command ends the loop.
    while (batchChain != nullptr && batchChain->forVariable != nullptr) popBatchContext();
    if (batchChain == nullptr) return 1;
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
    heapFree(batchChain->label);
    batchChain->label = label;
    batchChain->restart = 1;
    return 0;
}

uint16_t commandShift(char* arguments) {
    if (batchChain == nullptr) return 1;
    char* text = arguments;
    if (matchKeyword(text, "down", 4) && *text == '\0') {
        if (batchChain->shift > 0) --batchChain->shift;
    } else {
        ++batchChain->shift;
    }
    return 0;
}


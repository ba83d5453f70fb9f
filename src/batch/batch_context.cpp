// The batch chain: creating, reusing and removing contexts, batch parameters with the SHIFT
// offset, and starting a batch file (chaining replaces the running one, CALL's empty context
// is taken over).
#include "batch/batch.h"

#include "dos/heap.h"
#include "dos/stream.h"
#include "files/paths.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/break.h"
#include "shell/shell_state.h"
#include "text/splitters.h"


void clearBatchContext(BatchContext* context) {
    *context = BatchContext{};
    context->restart = 1;
}

void releaseBatchContext(BatchContext* context) {
    if (context->file != nullptr) closeStream(context->file);
    context->file = nullptr;
    context->fileOpen = 0;
    heapFree(context->name);
    heapFree(context->typedName);
    heapFree(context->label);
    heapFree(context->findState);
    heapFree(context->forTemplate);
    heapFree(context->forVariable);
    freeArgumentList(context->args);
    context->name = context->typedName = context->label = nullptr;
    context->forTemplate = context->forVariable = nullptr;
    context->findState = nullptr;
    context->args = nullptr;
    context->argc = 0;
}

BatchContext* pushBatchContext() {
    auto* context = static_cast<BatchContext*>(heapAllocate(sizeof(BatchContext)));
    if (context == nullptr) {
        errorOutOfMemory();
        return nullptr;
    }
    clearBatchContext(context);
    context->savedEcho = shell.echoOn;
    context->next = shell.batch.chain;
    shell.batch.chain = context;
    return context;
}

void popBatchContext() {
    if (BatchContext* context = shell.batch.chain) {
        if (context->label != nullptr)
            errorLabelNotFound(context->name != nullptr ? context->name : "", context->label);
        releaseBatchContext(context);
        shell.echoOn = context->savedEcho;
        shell.batch.chain = context->next;
        heapFree(context);
    }
    if (shell.batch.chain == nullptr) checkBreak(BREAK_BATCH_DONE);
}

void discardBatchContext(BatchContext* context) {
    for (BatchContext** link = &shell.batch.chain; *link != nullptr; link = &(*link)->next) {
        if (*link == context) {
            *link = context->next;
            releaseBatchContext(context);
            heapFree(context);
            return;
        }
    }
}

uint16_t setBatchArguments(const char* text) {
    BatchContext* context = shell.batch.chain;
    int count = 0;
    ArgumentList words = splitArguments(text != nullptr ? text : "", count);
    if (words == nullptr) {
        errorOutOfMemory();
        return 0;
    }
    freeArgumentList(context->args);
    context->args = words;
    context->argc = static_cast<uint16_t>(count);
    return 1;
}

const char* batchParameter(const BatchContext* context, int n) {
    if (context == nullptr) return nullptr;
    int k = n + context->shift;
    if (k == 0) return context->typedName != nullptr ? context->typedName : "";
    if (k < 0 || k > context->argc || context->args == nullptr) return "";
    return context->args[k - 1];
}

BatchContext* innermostBatchFile() {
    for (BatchContext* context = shell.batch.chain; context != nullptr; context = context->next)
        if (context->forVariable == nullptr) return context;
    return nullptr;
}

uint16_t startBatchFile(const char* path, const char* typedName, const char* argumentText) {
    char* absolute = fullPath(path);
    if (absolute == nullptr) {
        errorOutOfMemory();
        return 1;
    }
    // A batch file started from a FOR iteration ends that loop (CALL keeps it).
    while (shell.batch.chain != nullptr && shell.batch.chain->forVariable != nullptr)
        popBatchContext();

    if (BatchContext* context = shell.batch.chain) {
        // Chaining: the running batch file is replaced and never resumed.
        BatchContext* next = context->next;
        uint16_t savedEcho = context->savedEcho;
        releaseBatchContext(context);
        clearBatchContext(context);
        context->next = next;
        context->savedEcho = savedEcho;
    } else if (pushBatchContext() == nullptr) {
        heapFree(absolute);
        return 1;
    }
    BatchContext* context = shell.batch.chain;
    context->name = absolute;
    context->typedName = heapDuplicate(typedName != nullptr ? typedName : "");
    if (context->typedName == nullptr) {
        errorOutOfMemory();
        popBatchContext();
        return 1;
    }
    if (!setBatchArguments(argumentText)) {
        popBatchContext();
        return 1;
    }
    return 0;
}

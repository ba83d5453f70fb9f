// The context block's life: created at start-up with a status item per accounted tag, parked
// on the heap while an external program runs, and brought back (possibly at another segment).
#include <cstring>

#include "context/context.h"
#include "dos/dos_memory.h"
#include "dos/environment.h"
#include "dos/far_memory.h"
#include "dos/heap.h"
#include "dos/library_state.h"
#include "messages/messages.h"
#include "shell/shell_state.h"
#include "shell/startup.h"


namespace {

// Creation writes a status item for these tags, in this order.
constexpr uint8_t STATUS_TAGS[] = {TAG_BATCH_NESTING, TAG_ALIASES, TAG_HISTORY,
                                   TAG_DIRECTORY_STACK};

constexpr uint16_t CONTEXT_POLICY = ENV_STARTUP_POLICY;   // last fit, upper memory first

// Start-up falls back to its restart point with these statuses.
constexpr int STATUS_NO_BLOCK = 4;
constexpr int STATUS_NO_STATUS_ITEMS = 5;

// The status item's value: the low and high byte of (limit OR 8001h), neither of them 0.
void statusValue(char* value, uint16_t limit) {
    uint16_t word = uint16_t(limit | 0x8001);
    value[0] = char(word & 0xFF);
    value[1] = char(word >> 8);
    value[2] = '\0';
}

}  // namespace

uint16_t allocateContext(uint32_t bytes) {
    uint16_t savedPolicy = dosLibrary.environmentPolicy;
    dosLibrary.environmentPolicy = CONTEXT_POLICY;
    uint16_t segment = envAllocateBlock(bytes);
    dosLibrary.environmentPolicy = savedPolicy;
    if (segment == 0) errorDosMemory();
    return segment;
}

uint16_t createContextBlock() {
    for (uint8_t tag = FIRST_TAG; tag <= LAST_TAG; ++tag) {
        ContextTagState& state = *contextTagState(tag);
        state.current = state.lastNumber = state.firstNumber = 0;
    }
    uint32_t size = contextBlockSize(contextTagState(TAG_BATCH_NESTING)->limit,
                                     contextTagState(TAG_ALIASES)->limit,
                                     contextTagState(TAG_HISTORY)->limit,
                                     contextTagState(TAG_DIRECTORY_STACK)->limit);
    if (size > CONTEXT_SIZE_CEILING) {
        errorContextTooLarge(size, CONTEXT_SIZE_CEILING);
        size = CONTEXT_SIZE_CEILING;
    }
    uint16_t segment = allocateContext(size);
    if (segment == 0) return STATUS_NO_BLOCK;
    shell.context.segment = segment;
    for (uint8_t tag : STATUS_TAGS) {
        char value[3];
        statusValue(value, contextTagState(tag)->limit);
        if (contextStore(tag, 0, value) != CONTEXT_OK) {
            errorContextStatus();
            return STATUS_NO_STATUS_ITEMS;
        }
    }
    return 0;
}

void createContext() {
    uint16_t status = createContextBlock();
    if (status != 0) abandonShell(status);
}

bool contextParked() { return shell.context.parkedCopy != nullptr; }

void parkContext() {
    ContextState& context = shell.context;
    if (context.segment == 0 || context.parkDuringExec == 0 || context.parkedCopy != nullptr)
        return;
    uint16_t bytes = dosBlockBytes(context.segment);
    char* copy = static_cast<char*>(heapAllocate(bytes));
    if (copy == nullptr) return;   // the block stays where it is
    nearFromFar(copy, {context.segment, 0}, bytes);
    releaseDosBlock(context.segment);
    context.parkedCopy = copy;
    context.parkedBytes = bytes;
}

void restoreContext() {
    ContextState& context = shell.context;
    if (context.parkedCopy == nullptr) return;
    uint16_t segment = allocateContext(context.parkedBytes);
    if (segment == 0) {
        heapFree(context.parkedCopy);
        context.parkedCopy = nullptr;
        context.segment = 0;
        abandonShell(STATUS_NO_BLOCK);
    }
    farFromNear({segment, 0}, context.parkedCopy, context.parkedBytes);
    heapFree(context.parkedCopy);
    context.parkedCopy = nullptr;
    context.segment = segment;
}

// The context store: per-tag byte accounting, numbered items, and eviction of the oldest
// history or directory-stack items when the block is full. The block itself is edited with
// the environment block operations.
#include <cstdio>
#include <cstring>

#include "context/context.h"
#include "dos/dos_memory.h"
#include "dos/environment.h"
#include "dos/far_memory.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "messages/messages.h"
#include "shell/shell_state.h"


namespace {

uint16_t entryLength(uint16_t segment, uint16_t offset) {
    return uint16_t(farStrLen({segment, offset}) + 1);
}

// A numbered item of tag: its first byte is the tag and its second is not '=' (which would
// make it the tag's status item).
bool isNumberedItem(uint16_t segment, uint16_t offset, uint8_t tag) {
    return kernel::readByte(segment, offset) == tag &&
           kernel::readByte(segment, uint16_t(offset + 1)) != '=';
}

void subtractCurrent(ContextTagState& state, uint16_t bytes) {
    state.current = state.current > bytes ? uint16_t(state.current - bytes) : 0;
}

// A tag that may give up an item: over its limit and not empty.
bool isEvictionCandidate(const ContextTagState& state) {
    return state.current > state.limit && state.firstNumber < state.lastNumber;
}

uint32_t fillRatio(const ContextTagState& state) {
    return (uint32_t(state.current) << 16) / state.limit;
}

// Drops the oldest item of the history or the directory stack, whichever is more over its
// limit (the history on a tie). False when neither may give anything up.
bool evictOneItem() {
    ContextTagState& history = *contextTagState(TAG_HISTORY);
    ContextTagState& stack = *contextTagState(TAG_DIRECTORY_STACK);
    bool historyMay = isEvictionCandidate(history);
    bool stackMay = isEvictionCandidate(stack);
    uint8_t tag;
    if (historyMay && stackMay) tag = fillRatio(history) >= fillRatio(stack) ? TAG_HISTORY
                                                                              : TAG_DIRECTORY_STACK;
    else if (historyMay) tag = TAG_HISTORY;
    else if (stackMay) tag = TAG_DIRECTORY_STACK;
    else return false;
    ContextTagState& state = *contextTagState(tag);
    ++state.firstNumber;
    contextFetch(true, tag, state.firstNumber, nullptr);   // a missing item costs its number only
    return true;
}

struct ListState {
    uint8_t tag;
    uint16_t count;
};

uint16_t listItem(void* argument, uint16_t segment, uint16_t offset) {
    auto& list = *static_cast<ListState*>(argument);
    if (!isNumberedItem(segment, offset, list.tag)) return 0;
    streamPuts(reinterpret_cast<const char*>(kernel::hostAddress(segment, uint16_t(offset + 1))),
               standardOutput);
    streamPutChar('\n', standardOutput);
    ++list.count;
    return 0;
}

// contextSet on an existing block and a valid tag.
uint16_t setEntry(ContextTagState* state, uint8_t tag, const char* name, const char* value) {
    int32_t need = value != nullptr ? int32_t(std::strlen(name) + std::strlen(value) + 2) : 0;
    uint16_t existing = envFindEntry(shell.context.segment, name);
    if (existing != ENV_NOT_FOUND) need -= entryLength(shell.context.segment, existing);

    if (need > 0) {
        if (tag == TAG_ALIASES && uint16_t(state->limit - state->current) < need) {
            errorAliasSpaceFull();
            return CONTEXT_FAILED;
        }
        // Rewriting an entry in place needs its growth to be strictly below the free bytes.
        int32_t wanted = existing != ENV_NOT_FOUND ? need + 1 : need;
        while (envBytesFree(shell.context.segment) < wanted) {
            if (!evictOneItem()) {
                errorContextOutOfMemory();
                return CONTEXT_FAILED;
            }
        }
    }

    uint16_t result = envSetVariable(shell.context.segment, name, value);
    if (result == ENVSET_NO_ROOM) {
        errorContextOutOfMemory();
        return CONTEXT_FAILED;
    }
    if (result != ENVSET_REPLACED && result != ENVSET_ABSENT && result != ENVSET_ADDED)
        return CONTEXT_MISSING;
    if (need >= 0) state->current = uint16_t(state->current + need);
    else subtractCurrent(*state, uint16_t(-need));
    return CONTEXT_OK;
}

}  // namespace

ContextTagState* contextTagState(uint8_t tag) {
    if (tag < FIRST_TAG || tag > LAST_TAG) return nullptr;
    return &shell.context.tags[tag - FIRST_TAG];
}

uint16_t contextItemCount(uint8_t tag) {
    const ContextTagState* state = contextTagState(tag);
    if (state == nullptr || state->lastNumber <= state->firstNumber) return 0;
    return uint16_t(state->lastNumber - state->firstNumber);
}

void contextItemName(char* buffer, uint8_t tag, uint16_t number) {
    if (number == 0) {
        buffer[0] = char(tag);
        buffer[1] = '\0';
    } else {
        std::snprintf(buffer, CONTEXT_NAME_SIZE, "%c%04x", tag, unsigned(number));
    }
}

uint16_t contextSet(uint8_t tag, const char* name, const char* value) {
    ContextTagState* state = contextTagState(tag);
    if (shell.context.segment == 0 || state == nullptr) return CONTEXT_MISSING;
    checkHeap();   // the block edits check the memory chain themselves
    uint16_t result = setEntry(state, tag, name, value);
    checkHeap();
    return result;
}

uint16_t contextStore(uint8_t tag, uint16_t number, const char* value) {
    char name[CONTEXT_NAME_SIZE];
    contextItemName(name, tag, number);
    uint16_t result = contextSet(tag, name, value);
    if (result == CONTEXT_OK) {
        ContextTagState& state = *contextTagState(tag);
        if (number > state.lastNumber) state.lastNumber = number;
        if (number < state.firstNumber) state.firstNumber = number;
    }
    return result;
}

uint16_t contextFetch(bool remove, uint8_t tag, uint16_t number, char** copyOut) {
    ContextTagState* state = contextTagState(tag);
    if (shell.context.segment == 0 || state == nullptr) return FETCH_ABSENT;
    char name[CONTEXT_NAME_SIZE];
    contextItemName(name, tag, number);
    uint16_t offset = envFindEntry(shell.context.segment, name);
    if (offset == ENV_NOT_FOUND) return FETCH_ABSENT;
    if (copyOut != nullptr) {
        char* copy = farStrDup({shell.context.segment, uint16_t(offset + std::strlen(name) + 1)});
        if (copy == nullptr) return FETCH_NO_MEMORY;
        *copyOut = copy;
    }
    if (remove) {
        subtractCurrent(*state, entryLength(shell.context.segment, offset));
        envDeleteEntry(shell.context.segment, offset);
    }
    return FETCH_FOUND;
}

FarPointer contextItemAddress(uint8_t tag, uint16_t number) {
    if (shell.context.segment == 0 || contextTagState(tag) == nullptr) return NULL_FAR_POINTER;
    char name[CONTEXT_NAME_SIZE];
    contextItemName(name, tag, number);
    uint16_t offset = envFindEntry(shell.context.segment, name);
    if (offset == ENV_NOT_FOUND) return NULL_FAR_POINTER;
    return {shell.context.segment, uint16_t(offset + std::strlen(name) + 1)};
}

uint16_t contextRelative(uint8_t tag, int16_t relative) {
    const ContextTagState* state = contextTagState(tag);
    if (state == nullptr) return NO_ITEM;
    if (relative == 0) return uint16_t(state->lastNumber + 1);
    if (relative > 0) return uint16_t(relative);
    int32_t number = int32_t(state->lastNumber) + relative + 1;
    return number > int32_t(state->firstNumber) ? uint16_t(number) : NO_ITEM;
}

uint16_t contextPush(uint8_t tag, const char* value) {
    ContextTagState* state = contextTagState(tag);
    if (state == nullptr) return CONTEXT_MISSING;
    if (state->lastNumber == 0xFFFF) contextRenumber(tag);
    if (state->lastNumber == 0xFFFF) return CONTEXT_NO_NUMBER;
    uint16_t result = contextStore(tag, uint16_t(state->lastNumber + 1), value);
    if (result == CONTEXT_MISSING) return CONTEXT_MISSING;
    return result == CONTEXT_OK ? CONTEXT_OK : CONTEXT_FAILED;
}

uint16_t contextPop(uint8_t tag, char** copyOut) {
    ContextTagState* state = contextTagState(tag);
    if (state == nullptr) return 0;
    for (;;) {
        if (state->firstNumber >= state->lastNumber) {
            contextClearTag(tag);
            return 0;
        }
        uint16_t number = state->lastNumber;
        state->lastNumber = uint16_t(number - 1);
        uint16_t result = contextFetch(true, tag, number, copyOut);
        if (result == FETCH_FOUND) return 1;
        if (result == FETCH_NO_MEMORY) {
            state->lastNumber = number;   // the item stays where it was
            errorOutOfMemory();
            return 0;
        }
    }
}

void contextClearTag(uint8_t tag) {
    ContextTagState* state = contextTagState(tag);
    if (state == nullptr) return;
    state->current = state->lastNumber = state->firstNumber = 0;
    uint16_t segment = shell.context.segment;
    if (segment == 0) return;
    uint16_t offset = 0;
    while (kernel::readByte(segment, offset) != 0) {
        if (isNumberedItem(segment, offset, tag)) envDeleteEntry(segment, offset);
        else offset = uint16_t(offset + entryLength(segment, offset));
    }
}

void contextRenumber(uint8_t tag) {
    ContextTagState* state = contextTagState(tag);
    if (state == nullptr) return;
    state->lastNumber = state->firstNumber = 0;
    if (shell.context.segment == 0) return;
    for (uint16_t offset = 0; kernel::readByte(shell.context.segment, offset) != 0;
         offset = uint16_t(offset + entryLength(shell.context.segment, offset))) {
        if (!isNumberedItem(shell.context.segment, offset, tag)) continue;
        ++state->lastNumber;
        char digits[CONTEXT_NAME_SIZE];
        contextItemName(digits, tag, state->lastNumber);
        farFromNear({shell.context.segment, uint16_t(offset + 1)}, digits + 1, 4);
    }
}

uint16_t contextList(uint8_t tag, uint16_t emptyMessage) {
    if (shell.context.segment == 0) return CONTEXT_MISSING;
    ListState list{tag, 0};
    uint16_t result = envForEach(shell.context.segment, listItem, &list);
    if (result != 0) return result;
    if (list.count == 0) printMessage(emptyMessage);
    else printMessage(MSG_ITEMS_DISPLAYED, unsigned(list.count));
    return 0;
}

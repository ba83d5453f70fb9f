// TEMPORARY: weak stand-ins for the history functions of the context store, built on its item
// operations, so that the editor links and its tests run before the store's own versions
// exist. The store's definitions replace these at link time; then this file goes.
#include <cstring>

#include "context/context.h"
#include "dos/heap.h"

__attribute__((weak)) uint16_t getHistoryEntry(int16_t relative, char* buffer, uint16_t size) {
    uint16_t number = contextRelative(TAG_HISTORY, relative);
    char* value = nullptr;
    if (number == NO_ITEM || size == 0 ||
        contextFetch(false, TAG_HISTORY, number, &value) != FETCH_FOUND)
        return 0;
    size_t n = std::strlen(value);
    if (n > size_t(size - 1)) n = size - 1;
    std::memcpy(buffer, value, n);
    buffer[n] = '\0';
    heapFree(value);
    return 1;
}

__attribute__((weak)) void addHistoryEntry(const char* line) { contextPush(TAG_HISTORY, line); }

// The command-line history and the last directory in the context block, and the HISTORY
// command that lists the history.
#include <cstring>

#include "context/context.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "input/prompt.h"
#include "messages/messages.h"
#include "shell/commands.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

namespace {

constexpr int32_t SMALLEST_HISTORY = 256;
constexpr int32_t LARGEST_HISTORY = 32768;

// A signed decimal number as the C runtime's atoi reads it; no digits give 0. Saturates
// instead of overflowing.
int32_t readSignedNumber(const char* text) {
    const char* p = skipBlanks(text);
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value < 1000000) value = value * 10 + (*p - '0');
    return negative ? -value : value;
}

}  // namespace

uint16_t getHistoryEntry(int16_t relative, char* buffer, uint16_t size) {
    if (size == 0) return 0;
    uint16_t number = contextRelative(TAG_HISTORY, relative);
    if (number == NO_ITEM) return 0;
    char* entry = nullptr;
    if (contextFetch(false, TAG_HISTORY, number, &entry) != FETCH_FOUND) return 0;
    size_t length = std::strlen(entry);
    if (length > size_t(size - 1)) length = size - 1;
    std::memcpy(buffer, entry, length);
    buffer[length] = '\0';
    heapFree(entry);
    return 1;
}

void addHistoryEntry(const char* line) {
    if (shell.context.segment == 0) return;
    contextPush(TAG_HISTORY, line);
}

char* getLastDirectory() {
    char* directory = nullptr;
    if (contextFetch(false, TAG_LAST_DIRECTORY, 1, &directory) == FETCH_NO_MEMORY)
        errorOutOfMemory();
    return directory;
}

void saveLastDirectory() {
    char* directory = currentDirectoryReported(0);   // message 17 when it cannot be read
    if (directory == nullptr) return;
    contextStore(TAG_LAST_DIRECTORY, 1, directory);
    heapFree(directory);
}

uint16_t commandHistory(char* arguments) {
    if (*skipBlanks(arguments) == '\0') {
        contextList(TAG_HISTORY, MSG_HISTORY_EMPTY);
        return 0;
    }
    int32_t size = readSignedNumber(arguments);
    if (size < SMALLEST_HISTORY || size > LARGEST_HISTORY) {
        errorInvalidHistorySize(arguments);
        return 1;
    }
    streamPuts("HISTORY: To change to size of the history is not implemented, yet\n",
               standardOutput);
    return 0;
}

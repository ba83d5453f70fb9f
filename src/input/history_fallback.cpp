// TEMPORARY: weak stand-ins for the context store's history, a few lines kept in memory, so
// that the editor links and its tests run before the store exists. The store's definitions
// replace these at link time.
#include "input/history_fallback.h"

#include <cstring>

namespace {

constexpr int KEPT = 16;
constexpr size_t LONGEST = 255;
char kept[KEPT][LONGEST + 1];
int count = 0;

}  // namespace

__attribute__((weak)) uint16_t getHistoryEntry(int16_t relative, char* buffer, uint16_t size) {
    if (relative >= 0 || -relative > count || size == 0) return 0;
    const char* entry = kept[(count + relative) % KEPT];
    size_t n = std::strlen(entry);
    if (n > size_t(size - 1)) n = size - 1;
    std::memcpy(buffer, entry, n);
    buffer[n] = '\0';
    return 1;
}

__attribute__((weak)) void addHistoryEntry(const char* line) {
    if (count == KEPT) {
        std::memmove(kept[0], kept[1], sizeof kept - sizeof kept[0]);
        --count;
    }
    std::strncpy(kept[count], line, LONGEST);
    kept[count][LONGEST] = '\0';
    ++count;
}

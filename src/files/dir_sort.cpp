// The order of a sorted DIR listing: directories grouped first or last, then the keys of /O
// in their order, each possibly reversed.
#include <cstring>

#include "files/file_commands.h"
#include "shell/shell_state.h"

namespace {

constexpr uint8_t DIRECTORY_BIT = 0x10;

int compareNumbers(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int compareBytes(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *x == *y) ++x, ++y;
    return int(*x) - int(*y);
}

// From the first dot on; a name without one sorts before any with one.
int compareExtensions(const char* a, const char* b) {
    const char* dotA = std::strchr(a, '.');
    const char* dotB = std::strchr(b, '.');
    if (!dotA || !dotB) return (dotA ? 1 : 0) - (dotB ? 1 : 0);
    return compareBytes(dotA, dotB);
}

int compareKey(SortKey key, const FindData& a, const FindData& b) {
    switch (key) {
        case SortKey::Name: return compareBytes(a.name, b.name);
        case SortKey::Extension: return compareExtensions(a.name, b.name);
        case SortKey::Size: return compareNumbers(a.size, b.size);
        case SortKey::DateTime: {
            int byDate = compareNumbers(a.date, b.date);
            return byDate ? byDate : compareNumbers(a.time, b.time);
        }
    }
    return 0;
}

}  // namespace

bool dirSorting() {
    const DirSettings& settings = shell.switches.dir;
    return !settings.sortUnavailable &&
           (settings.sortKeyCount != 0 || settings.groupDirectories != DirectoryGrouping::None);
}

int compareDirEntries(const FindData& a, const FindData& b) {
    DirSettings& settings = shell.switches.dir;
    bool aDirectory = a.attributes & DIRECTORY_BIT;
    bool bDirectory = b.attributes & DIRECTORY_BIT;
    if (settings.groupDirectories != DirectoryGrouping::None && aDirectory != bDirectory) {
        int first = aDirectory ? -1 : 1;
        return settings.groupDirectories == DirectoryGrouping::First ? first : -first;
    }
    for (uint8_t i = 0; i < settings.sortKeyCount; ++i) {
        const SortStep& step = settings.sortKeys[i];
        int result = compareKey(step.key, a, b);
        if (result != 0) return step.reversed ? -result : result;
    }
    return 0;
}

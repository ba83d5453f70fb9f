// Asking DOS about paths: attributes (with roots of drives recognised), canonical names, and
// whether two paths name the same file (by name, or by host identity).
#include "paths.h"

#include <cstring>

#include "dos/dos_call.h"
#include "dos/heap.h"
#include "kernel/files/files.h"

namespace {

constexpr size_t TRUE_NAME_BUFFER = 512;

bool isLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// "X:" or "X:\"
bool isBareDrive(const char* path) {
    return isLetter(path[0]) && path[1] == ':' &&
           (path[2] == '\0' || (path[2] == '\\' && path[3] == '\0'));
}

}  // namespace

uint16_t fileAttributes(const char* path) {
    if (!path) return 0;
    if (isBareDrive(path)) {
        uint16_t attributes;
        return dosDriveRemote(uint8_t((path[0] & ~0x20) - 'A' + 1), attributes) == 0
                   ? ATTR_DIRECTORY : 0;
    }
    uint16_t attributes = 0;
    if (dosGetAttributes(path, attributes) != 0) return 0;
    if ((attributes & 0x0F) == 0x0F) return ATTR_LONG_NAME;
    attributes ^= ATTR_WRITABLE;
    if (!(attributes & (ATTR_DIRECTORY | ATTR_LABEL))) attributes |= ATTR_FILE;
    return attributes;
}

char* trueName(const char* path) {
    if (!path) return nullptr;
    char buffer[TRUE_NAME_BUFFER] = {};
    if (dosTrueName(path, buffer) != 0) return nullptr;
    return heapDuplicate(buffer);
}

int sameFile(const char* first, const char* second) {
    char* a = trueName(first);
    char* b = a ? trueName(second) : nullptr;
    // Two names of one host file (another letter over the same folder, a SUBST) count too:
    // copying one onto the other would empty it.
    int result = (a && b) ? (std::strcmp(a, b) == 0 || kernel::sameFile(a, b) ? 1 : 0) : -1;
    heapFree(a);
    heapFree(b);
    return result;
}

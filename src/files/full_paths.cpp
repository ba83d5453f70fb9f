// Absolute paths: the current directory of a drive, a path made absolute against it, and a
// path with its . and .. components resolved.
#include "paths.h"

#include <cstring>
#include <initializer_list>

#include "dos/dos_call.h"
#include "dos/heap.h"

namespace {

constexpr size_t DIRECTORY_BUFFER = 512;

void dropTrailingBackslashes(char* text) {
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == '\\') text[--length] = '\0';
}

bool isDriveRoot(const char* path) {
    return path[0] && path[1] == ':' && path[2] == '\\';
}

bool isDotComponent(const char* begin, size_t length) {
    return (length == 1 && begin[0] == '.') || (length == 2 && begin[0] == '.' && begin[1] == '.');
}

}  // namespace

char* currentDirectory(int drive) {
    int number;
    if ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'))
        number = (drive & ~0x20) - 'A' + 1;
    else if (drive >= 0 && drive <= 32)
        number = drive;
    else
        return nullptr;
    char letter = char('A' + (number ? number - 1 : dosCurrentDrive()));
    char buffer[DIRECTORY_BUFFER] = {letter, ':', '\\'};
    if (dosGetCurrentDirectory(uint8_t(number), buffer + 3) != 0) return nullptr;
    return heapDuplicate(buffer);
}

char* fullPath(const char* path) {
    char* clean = cleanPath(path);
    if (!clean || isDriveRoot(clean)) return clean;
    char *drive, *dir, *name, *ext;
    bool split = splitPath(clean, &drive, &dir, &name, &ext);
    heapFree(clean);
    char* result = nullptr;
    char letter[2] = {char('A' + dosCurrentDrive()), '\0'};
    // An empty dir is the root; null or one without a leading '\' is relative.
    bool relative = !dir || (dir[0] != '\\' && dir[0] != '\0');
    if (split && relative) {
        char* current = currentDirectory(drive ? drive[0] : letter[0]);
        char* merged = nullptr;
        if (current) {
            dropTrailingBackslashes(current + 2);
            merged = mergePath(nullptr, current + 2, dir, nullptr);
            heapFree(current);
        }
        heapFree(dir);
        dir = merged;
        if (dir) dropTrailingBackslashes(dir);
        else split = false;
    }
    if (split) result = mergePath(drive ? drive : letter, dir, name, ext);
    for (char* part : {drive, dir, name, ext}) heapFree(part);
    return result;
}

char* resolvePath(const char* path) {
    char* full = fullPath(path);
    if (!full || !isDriveRoot(full)) return full;
    // Components are rebuilt in place behind "X:\"; the write position never passes the read.
    char* out = full + 3;
    size_t outLength = 0;
    bool endsWithSeparator = false;
    size_t fullLength = std::strlen(full);
    bool trailingSlash = fullLength > 3 && full[fullLength - 1] == '\\';   // C:\A\ stays so
    const char* p = full + 3;
    while (*p) {
        const char* end = std::strchr(p, '\\');
        size_t length = end ? size_t(end - p) : std::strlen(p);
        if (isDotComponent(p, length)) {
            if (length == 2 && outLength > 0) {   // .. drops the component before it
                while (outLength > 0 && out[outLength - 1] != '\\') --outLength;
                if (outLength > 0) --outLength;
            }
            endsWithSeparator = true;
        } else if (length > 0) {
            if (outLength > 0) out[outLength++] = '\\';
            std::memmove(out + outLength, p, length);
            outLength += length;
            endsWithSeparator = false;
        }
        p += length;
        if (*p == '\\') ++p;
    }
    if ((endsWithSeparator || trailingSlash) && outLength > 0) out[outLength++] = '\\';
    out[outLength] = '\0';
    char* shrunk = static_cast<char*>(heapResize(full, std::strlen(full) + 1));
    return shrunk ? shrunk : full;
}

// Finding the program a command names: COM, EXE and BAT (in that order) in the current
// directory and along PATH, or only in the directory the command gives.
#include "paths.h"

#include <cstring>
#include <initializer_list>

#include "dos/dos_call.h"
#include "dos/environment.h"
#include "dos/heap.h"

namespace {

constexpr const char* EXTENSIONS[] = {"COM", "EXE", "BAT"};
constexpr size_t DOS_PATH_BUFFER = 512;   // room for any current directory 47h writes

// Every search below stops at the first allocation that fails and sets memoryShort: a later
// directory or extension must not stand in for the program not yet looked for.

// The path of `name` with `ext` in `directory` (nullptr: the current directory) as DOS found
// it, or nullptr. Hidden, system and directory entries are not found (attribute 0).
char* findIn(const char* directory, const char* name, const char* ext, bool& memoryShort) {
    char* pattern = mergePath(nullptr, directory, name, ext);
    if (!pattern) {
        memoryShort = true;
        return nullptr;
    }
    FindData found;
    uint16_t error = dosFindFirst(pattern, 0, found);
    heapFree(pattern);
    if (error) return nullptr;
    char* path = mergePath(nullptr, directory, found.name, nullptr);
    if (!path) memoryShort = true;
    return path;
}

// One directory, with the given extension or the default ones in order.
char* searchDirectory(const char* directory, const char* name, const char* ext,
                      bool& memoryShort) {
    if (ext) return findIn(directory, name, ext, memoryShort);
    for (const char* candidate : EXTENSIONS) {
        if (char* hit = findIn(directory, name, candidate, memoryShort)) return hit;
        if (memoryShort) return nullptr;
    }
    return nullptr;
}

// Whether the list names the current directory itself with an entry of exactly ".".
bool listHasDotEntry(const char* list) {
    auto endsEntry = [](char ch) { return ch == ';' || ch == '\0'; };
    if (list[0] == '.' && endsEntry(list[1])) return true;
    for (const char* p = std::strstr(list, ";."); p; p = std::strstr(p + 1, ";."))
        if (endsEntry(p[2])) return true;
    return false;
}

char* searchList(const char* list, const char* name, const char* ext, bool& memoryShort) {
    if (!listHasDotEntry(list)) {
        if (char* hit = searchDirectory(nullptr, name, ext, memoryShort)) return hit;
        if (memoryShort) return nullptr;
    }
    const char* p = list;
    while (*p) {
        const char* end = std::strchr(p, ';');
        size_t length = end ? size_t(end - p) : std::strlen(p);
        if (length > 0) {
            char* entry = static_cast<char*>(heapAllocate(length + 1));
            if (!entry) {
                memoryShort = true;
                return nullptr;
            }
            std::memcpy(entry, p, length);
            entry[length] = '\0';
            bool isDot = length == 1 && entry[0] == '.';
            char* hit = searchDirectory(isDot ? nullptr : entry, name, ext, memoryShort);
            heapFree(entry);
            if (hit || memoryShort) return hit;
        }
        p += length;
        if (*p == ';') ++p;
    }
    return nullptr;
}

// Whether DOS knows the current directory of the drive (a letter, nullptr: the current one),
// asked without an allocation.
bool driveReadable(const char* drive) {
    char buffer[DOS_PATH_BUFFER];
    uint8_t number = drive ? uint8_t((drive[0] & ~0x20) - 'A' + 1) : 0;
    return dosGetCurrentDirectory(number, buffer) == 0;
}

}  // namespace

char* searchExecutable(const char* command, bool& memoryShort) {
    memoryShort = false;
    if (!command || !*command) return nullptr;
    char *drive, *dir, *name, *ext;
    char* result = nullptr;
    if (!splitPath(command, &drive, &dir, &name, &ext)) {
        memoryShort = true;
    } else if (name) {
        // PATH is looked up so that a value memory cannot hold is told from no value.
        char pathName[] = "PATH";
        bool pathSet = !drive && !dir && (envMatchName(0, pathName) & ENV_MATCH_UNUSABLE) == 0;
        char* list = pathSet ? envGetValueCopy(0, pathName) : nullptr;
        if (pathSet && !list) {
            memoryShort = true;
        } else if (list && *list) {
            result = searchList(list, name, ext, memoryShort);
        } else if (char* where = mergePath(drive, dir, nullptr, nullptr)) {
            char* directory = fullPath(where);
            heapFree(where);
            if (directory) result = searchDirectory(directory, name, ext, memoryShort);
            else memoryShort = driveReadable(drive);   // else a drive not there: not found
            heapFree(directory);
        } else {
            memoryShort = true;
        }
        heapFree(list);
    }
    for (char* part : {drive, dir, name, ext}) heapFree(part);
    return result;
}

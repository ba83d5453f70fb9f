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

// The path of `name` with `ext` in `directory` (nullptr: the current directory) as DOS found
// it, or nullptr. Hidden, system and directory entries are not found (attribute 0).
char* findIn(const char* directory, const char* name, const char* ext) {
    char* pattern = mergePath(nullptr, directory, name, ext);
    if (!pattern) return nullptr;
    FindData found;
    uint16_t error = dosFindFirst(pattern, 0, found);
    heapFree(pattern);
    if (error) return nullptr;
    return mergePath(nullptr, directory, found.name, nullptr);
}

// One directory, with the given extension or the default ones in order.
char* searchDirectory(const char* directory, const char* name, const char* ext) {
    if (ext) return findIn(directory, name, ext);
    for (const char* candidate : EXTENSIONS)
        if (char* hit = findIn(directory, name, candidate)) return hit;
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

char* searchList(const char* list, const char* name, const char* ext) {
    if (!listHasDotEntry(list))
        if (char* hit = searchDirectory(nullptr, name, ext)) return hit;
    const char* p = list;
    while (*p) {
        const char* end = std::strchr(p, ';');
        size_t length = end ? size_t(end - p) : std::strlen(p);
        if (length > 0) {
            char* entry = static_cast<char*>(heapAllocate(length + 1));
            if (!entry) return nullptr;
            std::memcpy(entry, p, length);
            entry[length] = '\0';
            bool isDot = length == 1 && entry[0] == '.';
            char* hit = searchDirectory(isDot ? nullptr : entry, name, ext);
            heapFree(entry);
            if (hit) return hit;
        }
        p += length;
        if (*p == ';') ++p;
    }
    return nullptr;
}

}  // namespace

char* searchExecutable(const char* command) {
    if (!command || !*command) return nullptr;
    char *drive, *dir, *name, *ext;
    char* result = nullptr;
    if (splitPath(command, &drive, &dir, &name, &ext) && name) {
        char* list = nullptr;
        if (!drive && !dir) {
            const char* path = getEnvVariable("PATH");
            if (path && *path) list = heapDuplicate(path);
        }
        if (list) {
            result = searchList(list, name, ext);
            heapFree(list);
        } else if (char* where = mergePath(drive, dir, nullptr, nullptr)) {
            char* directory = fullPath(where);
            heapFree(where);
            if (directory) result = searchDirectory(directory, name, ext);
            heapFree(directory);
        }
    }
    for (char* part : {drive, dir, name, ext}) heapFree(part);
    return result;
}

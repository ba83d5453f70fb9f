// Path text without DOS: finding the file-name part, splitting into drive, directory, name and
// extension, merging parts back, cleaning separators, and filling wildcard templates.
#include "paths.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>

#include "dos/country_info.h"
#include "dos/heap.h"

namespace {

char* copyRange(const char* begin, const char* end) {
    auto* copy = static_cast<char*>(heapAllocate(size_t(end - begin) + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, begin, size_t(end - begin));
    copy[end - begin] = '\0';
    return copy;
}

// The directory text before the name: runs of slashes become one '\', the last one goes.
char* directoryPart(const char* begin, const char* end) {
    auto* dir = static_cast<char*>(heapAllocate(size_t(end - begin) + 1));
    if (!dir) return nullptr;
    size_t length = 0;
    for (const char* p = begin; p < end; ++p) {
        if (isSlash(*p)) {
            if (length > 0 && dir[length - 1] == '\\' && isSlash(p[-1])) continue;
            dir[length++] = '\\';
        } else {
            dir[length++] = *p;
        }
    }
    if (length > 0 && isPathDelimiter(dir[length - 1])) --length;
    dir[length] = '\0';
    return dir;
}

// One part of a wildcard name: the template's characters with '?' and '*' taken from the
// source part, at most `limit` characters.
void fillPart(const char* pattern, const char* source, size_t limit, char* out) {
    if (!pattern) pattern = "";
    if (!source) source = "";
    size_t sourceLength = std::strlen(source);
    size_t at = 0;
    size_t length = 0;
    for (const char* p = pattern; *p && length < limit; ++p) {
        if (*p == '*') {
            while (at < sourceLength && length < limit) out[length++] = source[at++];
            break;
        }
        if (*p == '?') {
            if (at < sourceLength) out[length++] = source[at];
        } else {
            out[length++] = *p;
        }
        if (at < sourceLength) ++at;
    }
    out[length] = '\0';
}

void freeAll(std::initializer_list<char*> parts) {
    for (char* part : parts) heapFree(part);
}

}  // namespace

const char* fileNamePart(const char* path) {
    if (!path) return nullptr;
    const char* part = path;
    for (const char* p = path; *p; ++p)
        if (isPathDelimiter(*p)) part = p + 1;
    return part;
}

char* fileNamePart(char* path) {
    return const_cast<char*>(fileNamePart(static_cast<const char*>(path)));
}

bool hasWildcards(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

bool hasExtension(const char* path, const char* extension) {
    const char* dot = std::strrchr(fileNamePart(path), '.');
    return dot != nullptr && strcasecmp(dot + 1, extension) == 0;
}

bool splitPath(const char* path, char** drive, char** dir, char** name, char** ext) {
    for (char** part : {drive, dir, name, ext})
        if (part) *part = nullptr;
    if (!path) return true;
    const char* rest = path;
    if (path[0] && path[1] == ':') {
        if (drive && !(*drive = copyRange(path, path + 1))) return false;
        rest = path + 2;
    }
    if (!*rest) return true;
    const char* end = fileNamePart(rest);
    if (end > rest && dir && !(*dir = directoryPart(rest, end))) return false;
    const char* afterDots = end;
    while (*afterDots == '.') ++afterDots;
    const char* dot = std::strrchr(afterDots, '.');
    if (!dot) {
        if (name && !(*name = copyRange(end, end + std::strlen(end)))) return false;
        return true;
    }
    if (name && !(*name = copyRange(end, dot))) return false;
    if (ext && !(*ext = copyRange(dot + 1, dot + 1 + std::strlen(dot + 1)))) return false;
    return true;
}

// Writes the merged path to `out` (nullptr: only measures) and returns its length.
static size_t writeMerged(char* out, const char* drive, const char* dir, const char* name,
                   const char* ext) {
    size_t length = 0;
    char last = '\0';
    auto put = [&](const char* text) {
        for (; *text; ++text) {
            if (out) out[length] = *text;
            last = *text;
            ++length;
        }
    };
    if (drive) {
        const char letter[] = {drive[0], ':', '\0'};
        put(letter);
    }
    bool openDir = false;   // a directory was written that does not end with a slash
    if (dir) {
        put(*dir ? dir : "\\");
        openDir = !isSlash(last);
    }
    if (name) {
        if (openDir && !isSlash(name[0])) put("\\");
        put(name);
    }
    if (ext) {
        if (openDir && !name) put("\\");
        put(".");
        put(ext);
    }
    if (out) out[length] = '\0';
    return length;
}

char* mergePath(const char* drive, const char* dir, const char* name, const char* ext) {
    size_t length = writeMerged(nullptr, drive, dir, name, ext);
    auto* path = static_cast<char*>(heapAllocate(length + 1));
    if (path) writeMerged(path, drive, dir, name, ext);
    return path;
}

char* cleanPath(const char* path) {
    if (!path) return nullptr;
    auto* clean = static_cast<char*>(heapAllocate(std::strlen(path) + 1));
    if (!clean) return nullptr;
    size_t length = 0;
    for (const char* p = path; *p; ++p) {
        char ch = *p == '/' ? '\\' : *p;
        if (ch == '\\') {
            if (isSlash(p[1])) continue;
            if (p[1] == '.' && isSlash(p[2])) {
                ++p;
                continue;
            }
            clean[length++] = '\\';
        } else {
            clean[length++] = char(upcaseFileNameChar(uint8_t(ch)));
        }
    }
    clean[length] = '\0';
    return clean;
}

char* applyWildcardName(const char* pattern, const char* source) {
    if (!pattern) return nullptr;
    if (!hasWildcards(pattern)) return heapDuplicate(pattern);
    char *drive, *dir, *name, *ext, *sourceName, *sourceExt;
    bool split = splitPath(pattern, &drive, &dir, &name, &ext);
    bool splitSource = split && splitPath(source, nullptr, nullptr, &sourceName, &sourceExt);
    char* result = nullptr;
    if (splitSource) {
        char filledName[9];
        char filledExt[5];
        fillPart(name, sourceName, 8, filledName);
        fillPart(ext, sourceExt, 4, filledExt);
        result = mergePath(drive, dir, filledName, filledExt);
    }
    freeAll({drive, dir, name, ext});
    if (split) freeAll({sourceName, sourceExt});
    return result;
}

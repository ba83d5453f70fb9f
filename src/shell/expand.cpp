// Line expansion: % environment variables, batch parameters and the built-in names
// ERRORLEVEL and _CWD; and alias substitution of the first word.
#include "shell/expand.h"

#include <cstdio>
#include <cstring>

#include "batch/batch.h"
#include "context/context.h"
#include "dos/environment.h"
#include "dos/heap.h"
#include "dos/near_strings.h"
#include "input/prompt.h"
#include "messages/messages.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

namespace {

// name equals builtin, ignoring ASCII case and any trailing delimiters of name.
bool isBuiltinName(const char* name, const char* builtin) {
    size_t length = std::strlen(builtin);
    for (size_t i = 0; i < length; ++i)
        if (asciiUpper(name[i]) != builtin[i]) return false;
    for (const char* p = name + length; *p != '\0'; ++p)
        if (!isDelimiter(*p)) return false;
    return true;
}

// Appends text when it leaves the output below the limit; false when it would not fit.
bool appendChecked(char*& out, const char* destination, const char* text) {
    size_t length = std::strlen(text);
    if (out + length >= destination + EXPANDED_LINE_LIMIT + 1) return false;
    std::memcpy(out, text, length);
    out += length;
    return true;
}

// The aliases already substituted in one line, a short heap array of upper-case names.
struct UsedAliases {
    char** names = nullptr;
    size_t count = 0;
};

bool wasUsed(const UsedAliases& used, const char* name) {
    for (size_t i = 0; i < used.count; ++i)
        if (std::strcmp(used.names[i], name) == 0) return true;
    return false;
}

bool addUsed(UsedAliases& used, char* name) {
    auto grown = static_cast<char**>(heapResize(used.names, sizeof(char*) * (used.count + 1)));
    if (grown == nullptr) return false;
    used.names = grown;
    used.names[used.count++] = name;
    return true;
}

void freeUsed(UsedAliases& used) {
    for (size_t i = 0; i < used.count; ++i) heapFree(used.names[i]);
    heapFree(used.names);
}

}  // namespace

bool expandVariables(char* source, char* destination) {
    char* out = destination;
    const char* limit = destination + EXPANDED_LINE_LIMIT;
    char* p = source;
    while (*p != '\0') {
        if (out >= limit) return false;
        if (*p != '%') {
            *out++ = *p++;
            continue;
        }
        char next = p[1];
        if (next == '%') {
            *out++ = '%';
            p += 2;
        } else if (next >= '0' && next <= '9') {
            const char* value = batchParameter(innermostBatchFile(), next - '0');
            if (value == nullptr) {   // no batch file: "%1" stays as typed
                *out++ = '%';
                ++p;
                continue;
            }
            if (!appendChecked(out, destination, value)) return false;
            p += 2;
        } else if (next == '\0') {
            *out++ = '%';
            ++p;
        } else {
            char* close = std::strchr(p + 1, '%');
            if (close == nullptr) {   // a lone '%' is dropped
                ++p;
                continue;
            }
            *close = '\0';
            const char* name = p + 1;
            if (const char* value = getEnvVariable(name)) {
                if (!appendChecked(out, destination, value)) return false;
            } else if (isBuiltinName(name, "ERRORLEVEL")) {
                // At most five digits: the buffer's spare room takes them untested.
                out += std::sprintf(out, "%u", unsigned(shell.errorLevel));
            } else if (isBuiltinName(name, "_CWD")) {
                char* directory = currentDirectoryReported(0);
                if (directory == nullptr) return false;
                bool fits = appendChecked(out, destination, directory);
                heapFree(directory);
                if (!fits) return false;
            }
            p = close + 1;
        }
    }
    *out = '\0';
    return true;
}

void expandAliases(char* line, size_t capacity) {
    char* work = static_cast<char*>(heapAllocate(capacity));
    if (work == nullptr) {
        errorOutOfMemory();
        return;
    }
    UsedAliases used;
    for (;;) {
        char* start = skipDelimiters(line);
        if (*start == '*') {   // "*NAME": no alias expansion, and the star goes
            std::memmove(line, start + 1, std::strlen(start + 1) + 1);
            break;
        }
        char* end = start;
        while (*end == '.' || (*end != '\0' && isFileNameChar(*end))) ++end;
        if (end == start || *end == '\\' || *end == ':' || *end == '"') break;

        // The word is looked up in the work buffer; only an alias that will be substituted
        // keeps a copy of its name.
        size_t wordLength = size_t(end - start);
        std::memcpy(work, start, wordLength);
        work[wordLength] = '\0';
        upcaseFileName(work);
        const char* definition = findAliasDefinition(work);
        if (definition == nullptr || wasUsed(used, work)) break;
        char* name = copyPrefix(work, wordLength);
        if (name == nullptr) {
            errorOutOfMemory();
            break;
        }
        if (!addUsed(used, name)) {
            heapFree(name);
            errorOutOfMemory();
            break;
        }
        size_t definitionLength = std::strlen(definition);
        size_t restLength = std::strlen(end);
        if (definitionLength + restLength >= capacity) {
            errorAliasExpansionTooLong();
            break;
        }
        std::memcpy(work, definition, definitionLength);
        std::memcpy(work + definitionLength, end, restLength + 1);
        std::memcpy(line, work, definitionLength + restLength + 1);
    }
    freeUsed(used);
    heapFree(work);
}

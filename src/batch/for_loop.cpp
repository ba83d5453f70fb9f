// FOR: recognising and parsing FOR %%V IN (set) DO command, starting the loop as a context of
// its own, and producing one command line per word of the set, wildcard words standing for
// every matching file.
#include "batch/for_loop.h"

#include <cstring>

#include "batch/batch.h"
#include "dos/dos_call.h"
#include "dos/heap.h"
#include "files/paths.h"
#include "messages/messages.h"
#include "shell/break.h"
#include "shell/expand.h"
#include "text/splitters.h"

namespace {

bool isAsciiLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

bool isDelimiterOrEnd(char ch) { return ch == '\0' || isDelimiter(ch); }

// The parse error messages 42-46, by error number.
using ErrorReporter = void (*)();
constexpr ErrorReporter FOR_ERRORS[] = {
    nullptr,
    errorBadVariable,           // 1
    errorForInMissing,          // 2
    errorParenthesisMissing,    // 3
    errorForDoMissing,          // 4
    errorForCommandMissing,     // 5
};
static_assert(sizeof FOR_ERRORS / sizeof FOR_ERRORS[0] == FOR_NO_COMMAND + 1);

// Writes the template with every occurrence of the variable replaced by prefix and value.
// False when the line would not fit a batch line.
bool substitute(const char* templateText, const char* variable, const char* prefix,
                const char* value, char* buffer) {
    size_t variableLength = std::strlen(variable);
    size_t prefixLength = std::strlen(prefix), valueLength = std::strlen(value);
    constexpr size_t LIMIT = BATCH_LINE_SIZE - 1;
    size_t length = 0;
    for (const char* p = templateText; *p != '\0';) {
        if (std::strncmp(p, variable, variableLength) == 0) {
            if (length + prefixLength + valueLength > LIMIT) return false;
            std::memcpy(buffer + length, prefix, prefixLength);
            std::memcpy(buffer + length + prefixLength, value, valueLength);
            length += prefixLength + valueLength;
            p += variableLength;
        } else {
            if (length + 1 > LIMIT) return false;
            buffer[length++] = *p++;
        }
    }
    buffer[length] = '\0';
    return true;
}

}  // namespace

uint16_t parseFor(char* text, ForParts& parts) {
    char* p = text;
    if (*p != '%') return FOR_BAD_VARIABLE;
    char* variableStart = p;
    while (*p == '%') ++p;
    if (!isAsciiLetter(*p)) return FOR_BAD_VARIABLE;
    ++p;
    if (!isDelimiterOrEnd(*p)) return FOR_BAD_VARIABLE;
    char* variableEnd = p;

    p = skipDelimiters(p);
    if (!matchKeyword(p, "in", 2)) return FOR_IN_MISSING;
    if (*p != '(') return FOR_PARENTHESIS_MISSING;
    char* setStart = ++p;
    bool quoted = false;
    for (;; ++p) {
        if (*p == '\0') return FOR_PARENTHESIS_MISSING;
        if (*p == '"') quoted = !quoted;
        else if (*p == ')' && !quoted && isDelimiterOrEnd(p[1])) break;
    }
    char* setEnd = p;

    p = skipDelimiters(p + 1);
    if (!matchKeyword(p, "do", 2)) return FOR_DO_MISSING;
    if (*p == '\0') return FOR_NO_COMMAND;
    parts = {variableStart, variableEnd, setStart, setEnd, p};
    return FOR_OK;
}

uint16_t startForLoop(char* variableStart, char* variableEnd, char* setStart, char* setEnd,
                      const char* command) {
    *variableEnd = '\0';
    *setEnd = '\0';
    char expanded[EXPANSION_BUFFER_SIZE];
    if (!expandVariables(setStart, expanded)) {
        errorLineTooLong();
        return 1;
    }
    BatchContext* context = pushBatchContext();
    if (context == nullptr) return 1;
    int count = 0;
    context->forTemplate = heapDuplicate(command);
    context->forVariable = heapDuplicate(variableStart);
    context->args = splitArguments(expanded, count);
    if (context->forTemplate == nullptr || context->forVariable == nullptr ||
        context->args == nullptr) {
        errorOutOfMemory();
        popBatchContext();
        return 1;
    }
    context->argc = static_cast<uint16_t>(count);
    context->shift = 1;
    return 0;
}

uint16_t recogniseFor(char* line) {
    char* p = line;
    if (!matchKeyword(p, "for", 3)) return 0;
    ForParts parts;
    if (parseFor(p, parts) != FOR_OK) return 0;
    startForLoop(parts.variableStart, parts.variableEnd, parts.setStart, parts.setEnd,
                 parts.command);
    return 1;
}

uint16_t commandFor(char* arguments) {
    ForParts parts;
    uint16_t error = parseFor(arguments, parts);
    if (error != FOR_OK) {
        FOR_ERRORS[error]();
        return 1;
    }
    return startForLoop(parts.variableStart, parts.variableEnd, parts.setStart, parts.setEnd,
                        parts.command);
}

ForStep nextForLine(BatchContext* context, char* buffer) {
    for (;;) {
        if (checkBreak(BREAK_FOR_STEP) || context->shift > context->argc || context->shift < 1) {
            popBatchContext();
            return ForStep::Removed;
        }
        char* word = context->args[context->shift - 1];
        const char* prefix = "";
        const char* value = word;
        auto* found = reinterpret_cast<FindData*>(context->findState);
        if (found != nullptr) {
            if (dosFindNext(*found) != 0) {
                heapFree(context->findState);
                context->findState = nullptr;
                ++context->shift;
                continue;
            }
            prefix = word;   // cut to its drive and directory when the search began
            value = found->name;
        } else if (std::strpbrk(word, "?*") == nullptr) {
            ++context->shift;
        } else {
            context->findState = static_cast<uint8_t*>(heapAllocate(FIND_BUFFER_SIZE));
            if (context->findState == nullptr) {
                errorOutOfMemory();
                popBatchContext();
                return ForStep::Abandoned;
            }
            found = reinterpret_cast<FindData*>(context->findState);
            if (dosFindFirst(word, 0, *found) != 0) {
                heapFree(context->findState);
                context->findState = nullptr;
                ++context->shift;
                continue;
            }
            *fileNamePart(word) = '\0';
            prefix = word;
            value = found->name;
        }
        if (substitute(context->forTemplate, context->forVariable, prefix, value, buffer))
            return ForStep::Line;
        errorLineTooLong();   // this iteration is refused; the loop goes on
    }
}

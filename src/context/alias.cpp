// ALIAS: define, remove and list command aliases, and the lookup the alias expansion uses.
// An alias is the context entry NAME=value with NAME upper-cased as a file name.
#include <cstring>

#include "context/context.h"
#include "dos/environment.h"
#include "dos/heap.h"
#include "dos/near_strings.h"
#include "dos/stream.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/commands.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

namespace {

// Aliases are the entries that begin with a printable character; tagged items begin with
// their tag byte, far below the blank.
uint16_t listAlias(void*, uint16_t segment, uint16_t offset) {
    if (kernel::readByte(segment, offset) <= ' ') return 0;
    streamPuts(reinterpret_cast<const char*>(kernel::hostAddress(segment, offset)),
               standardOutput);
    streamPutChar('\n', standardOutput);
    return 0;
}

bool isValidAliasName(const char* name) {
    for (const char* p = name; *p != '\0'; ++p)
        if (!isFileNameChar(*p)) return false;
    return true;
}

}  // namespace

uint16_t findAlias(const char* name) {
    if (shell.context.segment == 0 || name == nullptr) return ENV_NOT_FOUND;
    char* upper = heapDuplicate(name);
    if (upper == nullptr) return ENV_NOT_FOUND;
    upcaseFileName(upper);
    uint16_t offset = envFindEntry(shell.context.segment, upper);
    heapFree(upper);
    return offset;
}

const char* findAliasDefinition(const char* name) {
    uint16_t offset = findAlias(name);
    if (offset == ENV_NOT_FOUND) return nullptr;
    return reinterpret_cast<const char*>(
        kernel::hostAddress(shell.context.segment, uint16_t(offset + std::strlen(name) + 1)));
}

uint16_t commandAlias(char* arguments) {
    char* text = arguments;
    if (skipLeadingOptions(&text, nullptr) != OPTION_ACCEPTED) return 1;
    if (shell.context.segment == 0) return CONTEXT_MISSING;
    if (*text == '\0') {
        envForEach(shell.context.segment, listAlias, nullptr);
        return 0;
    }
    char* equals = std::strchr(text, '=');
    if (equals == nullptr || equals == text) {
        errorSyntax(nullptr);   // "Syntax error.\n"
        return 1;
    }
    *equals = '\0';
    char* name = text;
    trimTrailingBlanks(name);
    if (*name == '\0') {
        errorSyntax(nullptr);
        return 1;
    }
    if (!isValidAliasName(name)) {
        errorInvalidAliasName(name);
        return 1;
    }
    upcaseFileName(name);
    char* value = skipBlanks(equals + 1);
    trimTrailingBlanks(value);
    return contextSet(TAG_ALIASES, name, *value != '\0' ? value : nullptr);
}

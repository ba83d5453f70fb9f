// IF [NOT] EXIST name | ERRORLEVEL n | text1==text2 command.
#include "batch/batch_commands.h"

#include <cstring>

#include "dos/dos_call.h"
#include "messages/messages.h"
#include "shell/commands.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

char* findComparisonEnd(char* text, const char* pattern) {
    size_t patternLength = pattern != nullptr ? std::strlen(pattern) : 0;
    bool quoted = false;
    char* p = text;
    for (; *p != '\0'; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        if (patternLength > 0 ? std::strncmp(p, pattern, patternLength) == 0 : isDelimiter(*p))
            break;
    }
    return p;
}

namespace {

bool isDelimiterOrEnd(char ch) { return ch == '\0' || isDelimiter(ch); }

// Each condition sets `command` to where the command to run starts; false with a message
// already printed when the condition is malformed.
bool existCondition(char* text, bool& holds, char*& command) {
    if (*text == '\0') {
        errorIfExistMissingName();
        return false;
    }
    char* end = wordEnd(text);
    command = end;
    if (*end != '\0') {
        *end = '\0';
        command = end + 1;
    }
    FindData found;
    holds = dosFindFirst(text, 0, found) == 0;
    return true;
}

bool errorLevelCondition(char* text, bool& holds, char*& command) {
    if (*text == '\0') {
        errorIfErrorlevelMissingNumber();
        return false;
    }
    // No digit test: each character adds its code minus 48, and the number wraps at 256.
    unsigned value = 0;
    char* p = text;
    for (; !isDelimiterOrEnd(*p); ++p) value = value * 10 + (static_cast<unsigned char>(*p) - 48);
    holds = static_cast<int16_t>(shell.errorLevel) >= static_cast<int>(value & 0xFF);
    command = p;
    return true;
}

// An empty first string (IF %1==yes with no parameter) leaves "==" among the delimiters
// skipped before text, from runStart on; the comparison is then between "" and what follows.
bool comparisonCondition(char* text, char* runStart, bool& holds, char*& command) {
    char* equals = findComparisonEnd(text, "==");
    char* first = text;
    if (*equals == '\0') {
        char* skipped = runStart;
        while (skipped < text && !(skipped[0] == '=' && skipped[1] == '=')) ++skipped;
        if (skipped >= text) {
            errorSyntax(nullptr);
            return false;
        }
        first = equals = skipped;
    }
    char* firstEnd = equals;
    while (firstEnd > first && isDelimiter(firstEnd[-1])) --firstEnd;
    char* second = skipDelimiters(equals + 2);
    char* secondEnd = findComparisonEnd(second, nullptr);
    size_t firstLength = firstEnd - first, secondLength = secondEnd - second;
    holds = firstLength == secondLength && std::memcmp(first, second, firstLength) == 0;
    command = secondEnd;
    return true;
}

}  // namespace

uint16_t commandIf(char* arguments) {
    // Dispatch skipped the delimiters after the name ('=' is one); they lie just before the
    // argument text, after the name itself.
    char* runStart = arguments;
    while (isDelimiter(runStart[-1])) --runStart;
    char* text = arguments;
    char* beforeNot = text;
    bool negated = matchKeyword(text, "not", 3);
    if (negated) runStart = beforeNot + 3;
    bool holds = false;
    char* command = nullptr;
    bool wellFormed;
    if (matchKeyword(text, "exist", 5)) wellFormed = existCondition(text, holds, command);
    else if (matchKeyword(text, "errorlevel", 10))
        wellFormed = errorLevelCondition(text, holds, command);
    else wellFormed = comparisonCondition(text, runStart, holds, command);
    if (!wellFormed || holds == negated) return 0;
    command = skipDelimiters(command);
    if (*command == '\0') errorIfMissingCommand();
    else executeNestedLine(command);
    return 0;
}


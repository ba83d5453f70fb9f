// The option scanner: option words cut into name, letter, polarity and argument and handed to
// the command's handler, over a whole argument list or over the leading words of a text.
#include <cstring>

#include "dos/environment.h"
#include "dos/heap.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

namespace {

int polarityOf(char marker) { return marker == '+' ? 1 : marker == '-' ? -1 : 0; }

}  // namespace

int16_t parseOptionWord(OptionHandler handler, const char* word) {
    if (word[0] != '/') return -1;
    if (word[1] == 0) return OPTION_ACCEPTED;   // a lone slash has no effect
    int polarity = polarityOf(word[1]);
    const char* name = word + (polarity != 0 ? 2 : 1);
    unsigned char first = uint8_t(asciiUpper(name[0]));
    if (first < 0x20 || first > 0x7E || std::strchr("-+=:", first)) {
        errorIllFormedOption(word);
        return OPTION_FAILED;
    }
    if (first == '?' && currentHelpMessage != 0) {
        printMessage(currentHelpMessage);
        return OPTION_HELP_SHOWN;
    }
    size_t nameLength = std::strcspn(name, "=:");
    const char* argument = name[nameLength] ? name + nameLength + 1 : nullptr;
    if (nameLength > 0 && polarityOf(name[nameLength - 1]) != 0) {
        polarity = polarityOf(name[nameLength - 1]);
        --nameLength;
    }
    char* copy = static_cast<char*>(heapAllocate(nameLength + 1));
    if (!copy) {
        errorOutOfMemory();
        return OPTION_NO_MEMORY;
    }
    std::memcpy(copy, name, nameLength);
    copy[nameLength] = 0;
    int16_t status;
    if (!handler) {
        errorInvalidSwitch(copy);
        status = OPTION_FAILED;
    } else {
        status = handler(copy, nameLength == 1 ? char(first) : 0, polarity, argument);
    }
    heapFree(copy);
    return status;
}

ArgumentList scanCommandArguments(const char* text, OptionHandler handler, int& argumentCount,
                                  int& optionCount) {
    int count = 0;
    ArgumentList list = splitArguments(text ? text : "", count);
    if (!list) {
        errorOutOfMemory();
        return nullptr;
    }
    argumentCount = count;
    optionCount = 0;
    int16_t status = OPTION_ACCEPTED;
    for (int i = 0; list[i];) {
        if (list[i][0] != '/') {
            ++i;
            continue;
        }
        status = parseOptionWord(handler, list[i]);
        if (status == OPTION_ACCEPTED) {
            heapFree(list[i]);
            for (int j = i; list[j]; ++j) list[j] = list[j + 1];
            ++optionCount;
        } else if (status == OPTION_KEEP) {
            ++i;
        } else {
            break;
        }
    }
    argumentCount -= optionCount;
    if (status != OPTION_ACCEPTED && status != OPTION_KEEP) {
        freeArgumentList(list);
        return nullptr;
    }
    return list;
}

int16_t skipLeadingOptions(const char** textPosition, OptionHandler handler) {
    const char* position = *textPosition ? *textPosition : "";
    int16_t status = OPTION_ACCEPTED;
    for (;;) {
        position = skipDelimiters(position);
        if (*position == 0) break;
        const char* end = wordEnd(position);
        char* word = copyUnquoted(position, end);
        if (!word) {
            errorOutOfMemory();
            return OPTION_NO_MEMORY;
        }
        if (word[0] != '/') {
            heapFree(word);
            break;
        }
        int16_t result = parseOptionWord(handler, word);
        heapFree(word);
        status = result;
        if (result != OPTION_ACCEPTED && result != OPTION_KEEP) break;
        position = end;
    }
    if (*textPosition) *textPosition = position;
    return status;
}

int16_t skipLeadingOptions(char** textPosition, OptionHandler handler) {
    const char* position = *textPosition;
    int16_t status = skipLeadingOptions(&position, handler);
    *textPosition = const_cast<char*>(position);
    return status;
}

int16_t applyPresetOptions(const char* variableName, OptionHandler handler) {
    const char* value = getEnvVariable(variableName);
    char* preset = heapDuplicate(value ? value : "");
    if (!preset) {
        errorOutOfMemory();
        return 1;
    }
    int arguments = 0, options = 0;
    ArgumentList list = scanCommandArguments(preset, handler, arguments, options);
    heapFree(preset);
    if (!list) return 1;
    freeArgumentList(list);
    return 0;
}

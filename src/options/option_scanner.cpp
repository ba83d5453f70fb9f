// The option scanner: option words cut into name, letter, polarity and argument and applied by
// the command's option table (or handed to its handler), over a whole argument list or over the
// leading words of a text.
#include <strings.h>

#include <cstring>

#include "dos/environment.h"
#include "dos/heap.h"
#include "messages/messages.h"
#include "options/options.h"
#include "text/splitters.h"

namespace {

int polarityOf(char marker) { return marker == '+' ? 1 : marker == '-' ? -1 : 0; }

HelpMessageSource helpMessageSource = nullptr;

// Where a scan's options go: the table when there is one, else the handler (which may be
// nullptr: every option is then invalid).
struct OptionRules {
    OptionHandler handler = nullptr;
    const OptionTable* table = nullptr;

    bool any() const { return handler || table; }
    int16_t apply(const char* name, char letter, int polarity, const char* argument) const {
        if (table) return applyOptionTable(*table, name, letter, polarity, argument);
        return handler(name, letter, polarity, argument);
    }
};

bool rowMatches(const OptionRow& row, const char* name, char letter) {
    if (letter != 0) return row.letter == letter;
    if (row.word) return strcasecmp(name, row.word) == 0;
    return row.anyLongerName && row.letter != 0 && asciiUpper(name[0]) == row.letter;
}

int16_t parseWord(const OptionRules& rules, const char* word);
ArgumentList scanArguments(const char* text, const OptionRules& rules, int& argumentCount,
                           int& optionCount);
int16_t skipOptions(const char** textPosition, const OptionRules& rules);

}  // namespace

void setHelpMessageSource(HelpMessageSource source) { helpMessageSource = source; }

int16_t applyOptionTable(OptionTable table, const char* name, char letter, int polarity,
                         const char* argument) {
    for (const OptionRow& row : table) {
        if (!rowMatches(row, name, letter)) continue;
        switch (row.kind) {
            case OptionKind::Boolean: {
                uint16_t value = *row.value != 0;
                int16_t status = setBooleanOption(name, polarity, argument, value);
                *row.value = value;
                return status;
            }
            case OptionKind::Number: return setNumberOption(name, polarity, argument, *row.value);
            case OptionKind::String: return setStringOption(name, polarity, argument, *row.text);
            case OptionKind::Action: return row.action(name, polarity, argument);
        }
    }
    errorInvalidSwitch(name);
    return OPTION_FAILED;
}

int16_t parseOptionWord(OptionHandler handler, const char* word) {
    return parseWord(OptionRules{handler}, word);
}
int16_t parseOptionWord(OptionTable table, const char* word) {
    return parseWord(OptionRules{nullptr, &table}, word);
}
ArgumentList scanCommandArguments(const char* text, OptionHandler handler, int& argumentCount,
                                  int& optionCount) {
    return scanArguments(text, OptionRules{handler}, argumentCount, optionCount);
}
ArgumentList scanCommandArguments(const char* text, OptionTable table, int& argumentCount,
                                  int& optionCount) {
    return scanArguments(text, OptionRules{nullptr, &table}, argumentCount, optionCount);
}
int16_t skipLeadingOptions(const char** textPosition, OptionHandler handler) {
    return skipOptions(textPosition, OptionRules{handler});
}
int16_t skipLeadingOptions(const char** textPosition, OptionTable table) {
    return skipOptions(textPosition, OptionRules{nullptr, &table});
}

namespace {

int16_t parseWord(const OptionRules& rules, const char* word) {
    if (word[0] != '/') return -1;
    if (word[1] == 0) return OPTION_ACCEPTED;   // a lone slash has no effect
    int polarity = polarityOf(word[1]);
    const char* name = word + (polarity != 0 ? 2 : 1);
    unsigned char first = uint8_t(asciiUpper(name[0]));
    if (first < 0x20 || first > 0x7E || std::strchr("-+=:", first)) {
        errorIllFormedOption(word);
        return OPTION_FAILED;
    }
    uint16_t helpMessage = first == '?' && helpMessageSource ? helpMessageSource() : 0;
    if (helpMessage != 0) {
        printHelpText(helpMessage);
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
    if (!rules.any()) {
        errorInvalidSwitch(copy);
        status = OPTION_FAILED;
    } else {
        status = rules.apply(copy, nameLength == 1 ? char(first) : 0, polarity, argument);
    }
    heapFree(copy);
    return status;
}

ArgumentList scanArguments(const char* text, const OptionRules& rules, int& argumentCount,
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
        status = parseWord(rules, list[i]);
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

int16_t skipOptions(const char** textPosition, const OptionRules& rules) {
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
        int16_t result = parseWord(rules, word);
        heapFree(word);
        status = result;
        if (result != OPTION_ACCEPTED && result != OPTION_KEEP) break;
        position = end;
    }
    if (*textPosition) *textPosition = position;
    return status;
}

}  // namespace

int16_t skipLeadingOptions(char** textPosition, OptionHandler handler) {
    const char* position = *textPosition;
    int16_t status = skipLeadingOptions(&position, handler);
    *textPosition = const_cast<char*>(position);
    return status;
}

int16_t skipLeadingOptions(char** textPosition, OptionTable table) {
    const char* position = *textPosition;
    int16_t status = skipLeadingOptions(&position, table);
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

// COPY's command line: the presets from COPYCMD, the switches (/A and /B apply to the names
// after them, trailing ones to all), names joined by '+' into groups, directories and drives
// widened to *.*, and the destination (the last group, or the current directory).
#include <cstring>

#include "dos/device_handles.h"
#include "dos/heap.h"
#include "dos/near_strings.h"
#include "files/copy.h"
#include "files/paths.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/commands.h"
#include "shell/shell_state.h"
#include "text/splitters.h"


namespace {

// The groups of the line and the chain being built.
struct CopyLine {
    CopyItem* firstGroup = nullptr;
    CopyItem* lastGroup = nullptr;
    CopyItem* lastItem = nullptr;   // the most recent item, the end of the current chain
    bool pendingPlus = false;
};

int16_t copyOptionHandler(const char* name, char letter, int polarity, const char* argument) {
    CopySwitches& switches = shell.switches.copy;
    switch (letter) {
        case 'A':
        case 'B': return OPTION_KEEP;   // their place among the names matters
        case 'V': return setBooleanOption(name, polarity, argument, switches.verify);
        case 'Y':
            return setBooleanOption(name, polarity, argument, switches.overwriteWithoutAsking);
        default: errorInvalidSwitch(name); return OPTION_FAILED;
    }
}

int16_t copyModeHandler(const char* name, char letter, int polarity, const char* argument) {
    CopySwitches& switches = shell.switches.copy;
    bool* flag = letter == 'A' ? &switches.asciiMode
                 : letter == 'B' ? &switches.binaryMode : nullptr;
    if (!flag) {
        errorInvalidSwitch(name);
        return OPTION_FAILED;
    }
    int16_t status = setBooleanOption(name, polarity, argument, *flag);
    if (status == OPTION_ACCEPTED && *flag) {
        if (letter == 'A') switches.binaryMode = false;
        else switches.asciiMode = false;
    }
    return status;
}

uint16_t currentMode() {
    CopySwitches& switches = shell.switches.copy;
    return uint16_t((switches.asciiMode ? COPY_ASCII : 0) |
                    (switches.binaryMode ? COPY_BINARY : 0));
}

void freeChain(CopyItem* item) {
    while (item) {
        CopyItem* next = item->nextInChain;
        heapFree(item->name);
        heapFree(item);
        item = next;
    }
}

void freeGroups(CopyItem* group) {
    while (group) {
        CopyItem* next = group->nextGroup;
        freeChain(group);
        group = next;
    }
}

// A new item for [start, end), joined to the current chain or starting a new group.
bool addItem(CopyLine& line, const char* start, const char* end, bool join) {
    auto* item = static_cast<CopyItem*>(heapAllocateZeroed(sizeof(CopyItem)));
    char* name = item ? copyPrefix(start, size_t(end - start)) : nullptr;
    if (!name) {
        heapFree(item);
        errorOutOfMemory();
        return false;
    }
    item->name = name;
    item->mode = currentMode();
    if (join) {
        line.lastItem->nextInChain = item;
    } else {
        if (line.lastGroup) line.lastGroup->nextGroup = item;
        else line.firstGroup = item;
        line.lastGroup = item;
    }
    line.lastItem = item;
    return true;
}

// The names of one word, split at every '+'. False after a message.
bool addCopyArgument(CopyLine& line, const char* word) {
    bool join = line.pendingPlus;
    if (join) {
        line.pendingPlus = false;
        if (!line.lastItem) {
            errorPlusLeads();
            return false;
        }
    }
    for (const char* p = word; *p;) {
        const char* end = std::strchr(p, '+');
        if (!end) end = p + std::strlen(p);
        if (end != p) {
            if (!addItem(line, p, end, join)) return false;
            join = true;
        }
        p = *end ? end + 1 : end;
    }
    return true;
}

// A directory or a drive becomes its *.*; any other name ending in ':' must be a device,
// which loses the colon. 0 done, 1 after a message.
int prepareName(CopyItem& item) {
    char* name = item.name;
    size_t length = std::strlen(name);
    bool endsInColon = length > 0 && name[length - 1] == ':';
    if ((length > 0 && isSlash(name[length - 1])) || (fileAttributes(name) & ATTR_DIRECTORY)) {
        char* widened = endsInColon ? static_cast<char*>(heapAllocate(length + 4))
                                    : mergePath(nullptr, name, "*.*", nullptr);
        if (!widened) {
            errorOutOfMemory();
            return 1;
        }
        if (endsInColon) {
            std::memcpy(widened, name, length);
            std::memcpy(widened + length, "*.*", 4);
        }
        heapFree(item.name);
        item.name = widened;
    } else if (endsInColon && !normaliseDeviceName(name)) {
        errorInvalidParameter(name);
        return 1;
    }
    return 0;
}

int prepareNames(CopyItem* groups) {
    for (CopyItem* group = groups; group; group = group->nextGroup)
        for (CopyItem* item = group; item; item = item->nextInChain)
            if (prepareName(*item) != 0) return 1;
    return 0;
}

// 0 when the words became groups; 1 after a message (the command then returns 1).
uint16_t readWords(CopyLine& line, ArgumentList words, int count) {
    for (int i = 0; i < count; ++i) {
        const char* word = words[i];
        if (word[0] == '/') {
            const char* position = word;
            if (skipLeadingOptions(&position, copyModeHandler) != OPTION_ACCEPTED) return 1;
            if (line.lastItem) line.lastItem->mode = currentMode();
            continue;
        }
        if (word[0] == '+') {
            line.pendingPlus = true;
            while (*word == '+') ++word;
            if (*word == '\0') continue;
        }
        if (!addCopyArgument(line, word)) return 1;
    }
    if (line.pendingPlus) {
        errorPlusTrails();
        return 1;
    }
    if (!line.firstGroup) {
        errorNothingToDo();
        return 1;
    }
    return 0;
}

}  // namespace

uint16_t commandCopy(char* arguments) {
    shell.switches.copy = CopySwitches{};
    if (applyPresetOptions("COPYCMD", copyOptionHandler) != 0) return 1;
    int count = 0, options = 0;
    ArgumentList words = scanCommandArguments(arguments, copyOptionHandler, count, options);
    if (!words) return 1;

    // Mode switches after the last name give every name its starting mode.
    while (count > 0 && words[count - 1][0] == '/') {
        char* word = words[--count];
        words[count] = nullptr;
        const char* position = word;
        int16_t status = skipLeadingOptions(&position, copyModeHandler);
        heapFree(word);
        if (status != OPTION_ACCEPTED) {
            freeArgumentList(words);
            return 1;
        }
    }

    CopyLine line;
    uint16_t status = readWords(line, words, count);
    freeArgumentList(words);
    if (status != 0) {
        freeGroups(line.firstGroup);
        return 1;
    }

    CopyItem* destinationItem = nullptr;
    char* destination = nullptr;
    if (prepareNames(line.firstGroup) == 0) {
        if (line.firstGroup != line.lastGroup) {
            CopyItem* before = line.firstGroup;
            while (before->nextGroup != line.lastGroup) before = before->nextGroup;
            before->nextGroup = nullptr;
            destinationItem = line.lastGroup;
            if (destinationItem->nextInChain) errorCopyDestinationPlus();
            else destination = destinationItem->name;
        } else {
            destination = heapDuplicate(".\\*.*");
            if (!destination) errorOutOfMemory();
        }
    }
    if (destination) {
        for (CopyItem* group = line.firstGroup; group; group = group->nextGroup)
            if (copyGroup(group, destination) == CopyGo::Stop) break;
    }
    if (destinationItem) freeChain(destinationItem);
    else heapFree(destination);
    freeGroups(line.firstGroup);
    return 0;
}

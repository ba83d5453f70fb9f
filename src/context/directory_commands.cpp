// Directory navigation: CD and CHDIR, CDD (which changes the drive too), CD - back to the last
// directory, and the directory stack of PUSHD, POPD and DIRS. All go through changeDirectory.
#include <cstring>

#include "context/context.h"
#include "dos/dos_call.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "input/prompt.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/commands.h"
#include "shell/external.h"
#include "text/splitters.h"

namespace {

// Writes the directory (a heap string, freed here) and a line end; 1 when there is none
// (its reader has printed the message).
uint16_t showDirectory(char* directory) {
    if (directory == nullptr) return 1;
    streamPuts(directory, standardOutput);
    streamPutChar('\n', standardOutput);
    heapFree(directory);
    return 0;
}

// DOS\ is DOS, while \ and C:\ stay what they are.
void cutTrailingBackslashes(char* target) {
    size_t length = std::strlen(target);
    while (length > 1 && target[length - 1] == '\\' && target[length - 2] != ':') --length;
    target[length] = '\0';
}

uint16_t changeToTarget(const char* target, bool selectDrive, const char* commandName) {
    if (target[0] != '\0' && target[1] == ':') {
        bool driveOnly = target[2] == '\0';
        if (selectDrive) {
            if (changeDrive(target[0]) != 0) return 1;
            if (driveOnly) return 0;
        } else if (driveOnly) {
            return showDirectory(currentDirectoryReported(uint8_t(target[0])));
        }
    }
    if (dosChangeDirectory(target) != 0) {
        errorOperationFailed(commandName, target);
        return 1;
    }
    return 0;
}

}  // namespace

uint16_t changeDirectory(const char* text, bool selectDrive, const char* commandName) {
    int count = 0, options = 0;
    ArgumentList words = scanCommandArguments(text, nullptr, count, options);
    if (words == nullptr) return 1;
    uint16_t status = 0;
    if (count == 0) {
        status = showDirectory(currentDirectoryReported(0));
    } else if (count > 1) {
        errorSyntax(nullptr);   // "Syntax error.\n"
        status = 1;
    } else {
        char* target = words[0];
        cutTrailingBackslashes(target);
        char* lastDirectory = nullptr;
        if (std::strcmp(target, "-") == 0) target = lastDirectory = getLastDirectory();
        // Every one-word call remembers where it was, also when it only shows or fails.
        saveLastDirectory();
        if (target != nullptr) status = changeToTarget(target, selectDrive, commandName);
        heapFree(lastDirectory);
    }
    freeArgumentList(words);
    return status;
}

uint16_t commandCd(char* arguments) { return changeDirectory(arguments, false, "CHDIR"); }

uint16_t commandCdd(char* arguments) { return changeDirectory(arguments, true, "CDD"); }

uint16_t commandPushd(char* arguments) {
    char* directory = currentDirectoryReported(0);
    if (directory == nullptr) return 1;
    uint16_t pushed = contextPush(TAG_DIRECTORY_STACK, directory);
    heapFree(directory);
    if (pushed != CONTEXT_OK) return 1;
    if (*skipDelimiters(arguments) == '\0') return 0;
    return changeDirectory(arguments, true, "CDD");
}

uint16_t commandPopd(char* arguments) {
    if (*skipDelimiters(arguments) == '*') {
        contextClearTag(TAG_DIRECTORY_STACK);
        return 0;
    }
    char* directory = nullptr;
    if (contextPop(TAG_DIRECTORY_STACK, &directory)) {
        uint16_t status = changeDirectory(directory, true, "CDD");
        heapFree(directory);
        return status;
    }
    printMessage(MSG_DIRECTORY_STACK_EMPTY);
    contextClearTag(TAG_DIRECTORY_STACK);
    return 0;
}

uint16_t commandDirs(char*) {
    return contextList(TAG_DIRECTORY_STACK, MSG_DIRECTORY_STACK_EMPTY) == 0 ? 0 : 1;
}

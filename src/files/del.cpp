// DEL and ERASE: deletes the plain and read-only files matching each pattern, asking
// before a whole directory goes (or before each file with /P), and reports how many went.
#include <cstring>

#include "dos/dos_call.h"
#include "dos/heap.h"
#include "files/file_commands.h"
#include "files/paths.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/break.h"
#include "shell/commands.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

namespace {

constexpr size_t DEL_PATH_LIMIT = 80;   // paths of this length or longer are refused
constexpr uint16_t PLAIN_AND_READ_ONLY = 0x20;


int16_t delOptionHandler(const char* name, char letter, int polarity, const char* argument) {
    switch (letter) {
        case 'P': return setBooleanOption(name, polarity, argument, shell.switches.del.promptEach);
        case 'V': return setBooleanOption(name, polarity, argument, shell.switches.del.verbose);
        default: errorInvalidSwitch(name); return OPTION_FAILED;
    }
}

// *, *.*, *X and *X.* name every file of a directory; *.TXT and *. do not.
bool namesWholeDirectory(const char* component) {
    if (component[0] != '*') return false;
    const char* dot = std::strchr(component, '.');
    return !dot || dot[1] == '*';
}

enum class Outcome : uint8_t { Next, Stop };

// Deletes the matches of one pattern. `status` is set when the command must stop.
Outcome deleteMatches(char* path, uint16_t& removed, uint16_t& status) {
    char* component = fileNamePart(path);
    if (!shell.switches.del.promptEach && namesWholeDirectory(component) &&
        askUser(MSG_ALL_FILES_DELETED, component) != PromptAnswer::Yes) {
        status = 2;
        return Outcome::Stop;
    }
    FindData found;
    if (dosFindFirst(path, PLAIN_AND_READ_ONLY, found) != 0) {
        errorNamedFileNotFound(path);
        return Outcome::Next;
    }
    do {
        std::strcpy(component, found.name);
        bool asking = shell.switches.del.promptEach;
        if (asking) {
            PromptAnswer answer = askUser(MSG_DELETE, path);
            if (answer == PromptAnswer::Quit) {
                status = 3;
                return Outcome::Stop;
            }
            if (answer == PromptAnswer::All) shell.switches.del.promptEach = false;
            else if (answer != PromptAnswer::Yes) continue;
        } else {
            if (checkBreak(BREAK_COMMAND)) {
                status = 3;
                return Outcome::Stop;
            }
            if (shell.switches.del.verbose) printMessage(MSG_DELETING_FILE, path);
        }
        if (uint16_t error = dosDelete(path)) reportRuntimeError(path, error);
        else ++removed;
    } while (dosFindNext(found) == 0);
    return Outcome::Next;
}

void reportCount(uint16_t removed) {
    if (!shell.echoOn) return;
    if (removed == 0) printMessage(MSG_NO_FILE_REMOVED);
    else if (removed == 1) printMessage(MSG_ONE_FILE_REMOVED);
    else printMessage(MSG_FILES_REMOVED, unsigned(removed));
}

}  // namespace

uint16_t commandDel(char* arguments) {
    shell.switches.del = DelSwitches{};
    uint16_t removed = 0;
    int count = 0, options = 0;
    ArgumentList list = scanCommandArguments(arguments, delOptionHandler, count, options);
    if (!list) return 2;
    uint16_t status = 0;
    if (count == 0) {
        errorRequiredParameterMissing();
        status = 1;
    }
    for (int i = 0; i < count && status == 0; ++i) {
        char* full = fullPath(list[i]);
        if (!full) {
            errorOutOfMemory();
            freeArgumentList(list);
            return 4;
        }
        size_t length = std::strlen(full);
        if (length >= DEL_PATH_LIMIT) {
            errorFileNameTooLong(full);
            heapFree(full);
            status = 2;
            break;
        }
        // Room for "\*.*" behind the path and for a found name in place of its last part.
        char path[DEL_PATH_LIMIT + 4 + 13];
        std::memcpy(path, full, length + 1);
        heapFree(full);
        if (fileAttributes(path) & ATTR_DIRECTORY) {
            if (!isSlash(path[length - 1])) path[length++] = '\\';
            path[length] = '\0';
        }
        if (isSlash(path[length - 1])) std::strcpy(path + length, "*.*");
        if (deleteMatches(path, removed, status) == Outcome::Stop) break;
    }
    reportCount(removed);
    freeArgumentList(list);
    return status;
}

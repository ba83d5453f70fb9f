// REN and RENAME: renames the files and directories matching the first name (which may hold
// wildcards and a path) to the second name, whose wildcards are filled from each match.
#include <cstring>

#include "dos/dos_call.h"
#include "dos/heap.h"
#include "files/file_commands.h"
#include "files/paths.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/commands.h"
#include "text/splitters.h"

namespace {

constexpr uint16_t EVERY_ENTRY_BUT_LABELS = 0x37;

// Renames every match; the status of the command.
uint16_t renameMatches(const char* from, const char* to) {
    FindData found;
    if (dosFindFirst(from, EVERY_ENTRY_BUT_LABELS, found) != 0) {
        errorNamedFileNotFound(from);
        return 0;
    }
    char *drive = nullptr, *dir = nullptr, *newDrive = nullptr, *newDir = nullptr,
         *newName = nullptr, *newExt = nullptr;
    char *base = nullptr, *pattern = nullptr;
    uint16_t status = 0;
    if (!splitPath(from, &drive, &dir, nullptr, nullptr) ||
        !splitPath(to, &newDrive, &newDir, &newName, &newExt)) {
        status = 4;
    } else if (newDrive || newDir) {
        errorSyntax(to);
        status = 1;
    } else {
        base = mergePath(drive, dir, "", nullptr);
        pattern = base ? mergePath(drive, dir, newName, newExt) : nullptr;
        if (!pattern) status = 4;
    }
    size_t baseLength = base ? std::strlen(base) : 0;
    char* oldName = status == 0 ? static_cast<char*>(heapAllocate(baseLength + 13)) : nullptr;
    if (status == 0 && !oldName) status = 4;
    while (status == 0) {
        char* target = applyWildcardName(pattern, found.name);
        if (!target) {
            status = 4;
            break;
        }
        std::memcpy(oldName, base, baseLength);
        std::strcpy(oldName + baseLength, found.name);
        uint16_t error = dosRename(oldName, target);
        heapFree(target);
        if (error) {
            reportRuntimeError("rename", error);
            status = 2;
            break;
        }
        if (dosFindNext(found) != 0) break;
    }
    if (status == 4) errorOutOfMemory();
    for (char* part : {drive, dir, newDrive, newDir, newName, newExt, base, pattern, oldName})
        heapFree(part);
    return status;
}

}  // namespace

uint16_t commandRen(char* arguments) {
    int count = 0, options = 0;
    ArgumentList list = scanCommandArguments(arguments, nullptr, count, options);
    if (!list) return 1;
    uint16_t status = 1;
    if (count < 2) errorRequiredParameterMissing();
    else if (count > 2) errorTooManyParameters(arguments);
    else status = renameMatches(list[0], list[1]);
    freeArgumentList(list);
    return status;
}

// MD/MKDIR and RD/RMDIR: create or remove exactly one directory.
#include <cstring>

#include "dos/dos_call.h"
#include "files/paths.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/commands.h"
#include "text/splitters.h"

namespace {

using DirectoryOperation = uint16_t (*)(const char* path);

uint16_t oneDirectoryCommand(char* arguments, DirectoryOperation operation, const char* word) {
    int count = 0, options = 0;
    ArgumentList list = scanCommandArguments(arguments, nullptr, count, options);
    if (!list) return 1;
    uint16_t status = 0;
    if (count == 1) {
        // NEW\ is NEW, while C:\ and \ stay what they are.
        char* path = list[0];
        size_t length = std::strlen(path);
        while (length > 1 && path[length - 1] == '\\' && path[length - 2] != ':') --length;
        path[length] = '\0';
        if (operation(path) != 0) {
            errorOperationFailed(word, path);
            status = uint16_t(-1);
        }
    } else {
        errorSyntax(nullptr);   // "Syntax error.\n"
        status = 1;
    }
    freeArgumentList(list);
    return status;
}

}  // namespace

uint16_t commandMd(char* arguments) {
    return oneDirectoryCommand(arguments, dosMakeDirectory, "MKDIR");
}

uint16_t commandRd(char* arguments) {
    return oneDirectoryCommand(arguments, dosRemoveDirectory, "RMDIR");
}

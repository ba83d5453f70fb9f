// TYPE: writes text files (or devices) to standard output line by line, up to the first
// Ctrl-Z of each.
#include "dos/devices.h"
#include "dos/stream.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/break.h"
#include "shell/commands.h"
#include "shell/splitters.h"

namespace {

constexpr int TYPE_LINE_SIZE = 256;

uint16_t typeFile(char* name) {
    Stream* file = openStreamByName(name, "rt");
    if (!file) {
        errorNamedFileNotFound(name);
        return 2;
    }
    char line[TYPE_LINE_SIZE];
    while (streamGetLine(line, sizeof line, file)) {
        if (checkBreak(BREAK_COMMAND)) {
            closeStream(file);
            return 3;
        }
        streamPuts(line, standardOutput);
    }
    closeStream(file);
    return checkBreak(BREAK_COMMAND) ? 3 : 0;
}

}  // namespace

uint16_t commandType(char* arguments) {
    int count = 0, options = 0;
    ArgumentList list = scanCommandArguments(arguments, nullptr, count, options);
    if (!list) return 1;
    uint16_t status = 0;
    if (count == 0) {
        errorRequiredParameterMissing();
        status = 1;
    }
    for (int i = 0; i < count && status == 0; ++i) status = typeFile(list[i]);
    freeArgumentList(list);
    return status;
}

// TYPE: writes text files (or devices) to standard output line by line, up to the first
// Ctrl-Z of each.
#include "dos/device_handles.h"
#include "dos/stream.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/break.h"
#include "shell/commands.h"
#include "text/splitters.h"

namespace {

constexpr int TYPE_LINE_SIZE = 256;

uint16_t typeFile(char* name) {
    Stream* file = openStreamByName(name, "rt");
    if (!file) {
        errorNamedFileNotFound(name);
        return 2;
    }
    // Byte by byte rather than as strings, so that a NUL inside a line is written like any other
    // byte; a pending Ctrl-Break is looked at once a line.
    int ch;
    size_t inLine = 0;
    while ((ch = streamGetChar(file)) != -1) {
        if (inLine == 0 && checkBreak(BREAK_COMMAND)) {
            closeStream(file);
            return 3;
        }
        streamPutChar(ch, standardOutput);
        // A line as the 256-byte line buffer would have cut it.
        if (ch == '\n' || ++inLine == TYPE_LINE_SIZE - 1) inLine = 0;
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

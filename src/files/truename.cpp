// TRUENAME: the canonical name DOS gives a path, the current directory by default.
#include "dos/heap.h"
#include "dos/stream.h"
#include "files/paths.h"
#include "messages/messages.h"
#include "shell/commands.h"
#include "text/splitters.h"

uint16_t commandTruename(char* arguments) {
    // The text goes to DOS as it stands (no options, no quote removal), but for trailing
    // blanks, which no DOS name can end with and a batch line easily carries.
    if (arguments) trimTrailingBlanks(arguments);
    const char* path = (arguments && *arguments) ? arguments : ".";
    char* canonical = trueName(path);
    if (!canonical) {
        errorOutOfMemory();
        return 1;
    }
    streamPuts(canonical, standardOutput);
    streamPutChar('\n', standardOutput);
    heapFree(canonical);
    return 0;
}

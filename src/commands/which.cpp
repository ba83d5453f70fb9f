// WHICH: for each name, the program file that running it would start.
#include <cstring>

#include "dos/stream.h"
#include "files/paths.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/commands.h"
#include "shell/external.h"
#include "text/splitters.h"

uint16_t commandWhich(char* arguments) {
    int argumentCount = 0, optionCount = 0;
    ArgumentList list = scanCommandArguments(arguments, nullptr, argumentCount, optionCount);
    if (list == nullptr) return 2;
    for (char** word = list; *word != nullptr; ++word) {
        streamPuts(*word, standardOutput);
        // A wildcard name never runs a program, so it names none.
        bool memoryShort = false;
        const char* found = hasWildcards(*word) ? nullptr : findProgram(*word, memoryShort);
        if (found != nullptr) streamPrintf(standardOutput, "\t%s", found);
        streamPutChar('\n', standardOutput);
        if (memoryShort) {
            freeArgumentList(list);
            errorOutOfMemory();
            return 1;
        }
    }
    freeArgumentList(list);
    return 0;
}

// SET: lists the environment, sets or deletes a variable, or (/P) asks for its value.
#include <cstring>

#include "dos/environment.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/break.h"
#include "shell/commands.h"
#include "shell/shell_state.h"

namespace {

constexpr int16_t SET_SIZE_SHOWN = 2;     // /I ends the scan after its line
constexpr size_t SET_PROMPT_BUFFER = 256;


int16_t showEnvironmentSize(const char*, int, const char*) {
    uint16_t segment = currentEnvironment();
    streamPrintf(standardOutput, "Size of environment segment: %u bytes; unused: %u\n",
                 unsigned(envResizeBy(segment, 0)), unsigned(envBytesFree(segment)));
    return SET_SIZE_SHOWN;
}

constexpr OptionRow SET_OPTIONS[] = {
    booleanOption('C', shell.switches.setKeepCase),
    booleanOption('P', shell.switches.setPrompt),
    actionOption('I', showEnvironmentSize),
};

// Nothing but blanks and control characters: the variable is to be deleted.
bool isBlankValue(const char* value) {
    for (; *value != '\0'; ++value)
        if (static_cast<unsigned char>(*value) > ' ' && *value != 0x7F) return false;
    return true;
}

}  // namespace

uint16_t commandSet(char* arguments) {
    CommandSwitches& switches = shell.switches;
    switches.setPrompt = 0;
    switches.setKeepCase = 0;
    char* text = arguments;
    if (skipLeadingOptions(&text, SET_OPTIONS) != OPTION_ACCEPTED) return 1;

    char* value = nullptr;
    switch (splitSetArgument(text, &value)) {
        case 0: return 0;   // listed
        case 1:
            errorSyntax(nullptr);
            return 1;
        default: break;
    }

    char* answer = nullptr;
    if (switches.setPrompt) {
        streamPuts(value, standardOutput);
        streamFlush(standardOutput);
        answer = static_cast<char*>(heapAllocate(SET_PROMPT_BUFFER));
        if (answer == nullptr) {
            errorOutOfMemory();
            return 4;
        }
        if (streamGetLine(answer, int(SET_PROMPT_BUFFER), standardInput) == nullptr)
            answer[0] = '\0';
        if (checkBreak(BREAK_COMMAND)) {
            heapFree(answer);
            return 3;
        }
        size_t length = std::strlen(answer);
        while (length > 0 && (answer[length - 1] == '\n' || answer[length - 1] == '\r'))
            answer[--length] = '\0';
        value = answer;
    }
    int status = setEnvVariableCased(switches.setKeepCase != 0, text,
                                     isBlankValue(value) ? nullptr : value);
    heapFree(answer);
    return uint16_t(status);
}

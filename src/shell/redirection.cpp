// Taking the redirection operators off a command line and splitting it into pipe stages, and
// putting standard input and output back from the saved-handle slots.
#include "shell/redirection.h"

#include "dos/dos_call.h"
#include "dos/heap.h"
#include "dos/near_strings.h"
#include "dos/stream.h"
#include "messages/messages.h"
#include "text/splitters.h"

int16_t savedStdin = -1;
int16_t savedStdout = -1;
int lineDepth = 0;

namespace {

uint16_t statePsp = 0;   // the shell process the slots and the depth belong to

}  // namespace

void adoptRedirectionState() {
    if (statePsp == ownPsp()) return;
    statePsp = ownPsp();
    savedStdin = savedStdout = -1;
    lineDepth = 0;
}

bool isRedirectionChar(char ch) { return ch == '<' || ch == '>' || ch == '|'; }

int parseRedirections(char* line, char** inputName, char** outputName, OutputMode* outputMode) {
    int count = 1;
    const char* read = line;
    char* write = line;
    while (*read != '\0') {
        char ch = *read;
        if (ch == '"' || ch == '\'') {
            *write++ = *read++;
            while (*read != '\0' && *read != ch) *write++ = *read++;
            if (*read == ch) *write++ = *read++;
        } else if (ch == '|') {
            *write++ = '\0';
            ++read;
            ++count;
        } else if (ch == '<' || ch == '>') {
            ++read;
            if (ch == '>' && *read == '>') {
                *outputMode = OutputMode::Append;
                ++read;
            }
            while (*read != '\0' && isDelimiter(*read)) ++read;
            const char* start = read;
            while (*read != '\0' && !isDelimiter(*read) && *read != '<' && *read != '>' &&
                   *read != '|')
                ++read;
            char* name = copyPrefix(start, size_t(read - start));
            if (name == nullptr) {
                *write = '\0';
                errorOutOfMemory();
                return -1;
            }
            replaceString(ch == '<' ? inputName : outputName, name);
        } else {
            *write++ = *read++;
        }
    }
    *write = '\0';
    return count;
}

namespace {

void restoreSlot(int16_t& slot, uint16_t handle) {
    if (slot < 0) return;
    dosClose(handle);
    dosForceDuplicate(uint16_t(slot), handle);
    dosClose(uint16_t(slot));
    slot = -1;
}

}  // namespace

void restoreStandardHandles() {
    if (savedStdin < 0 && savedStdout < 0) return;
    streamFlush(standardOutput);
    streamFlush(standardError);
    restoreSlot(savedStdin, 0);
    restoreSlot(savedStdout, 1);
    initialiseStandardStreams();
}

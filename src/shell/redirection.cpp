// Taking the redirection operators off a command line and splitting it into pipe stages, and
// putting standard input and output back from the saved-handle slots.
#include "shell/redirection.h"

#include "dos/dos_call.h"
#include "dos/heap.h"
#include "dos/near_strings.h"
#include "dos/stream.h"
#include "messages/messages.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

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
            // A quoted part may hold blanks and operators (a long host name); quotes go.
            const char* start = read;
            while (*read != '\0' && !isDelimiter(*read) && *read != '<' && *read != '>' &&
                   *read != '|') {
                if (*read == '"') {
                    ++read;
                    while (*read != '\0' && *read != '"') ++read;
                    if (*read == '\0') break;
                }
                ++read;
            }
            char* name = copyUnquoted(start, read);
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
    if (shell.redirection.savedStdin < 0 && shell.redirection.savedStdout < 0) return;
    streamFlush(standardOutput);
    streamFlush(standardError);
    restoreSlot(shell.redirection.savedStdin, 0);
    restoreSlot(shell.redirection.savedStdout, 1);
    initialiseStandardStreams();
}

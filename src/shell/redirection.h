// Redirection of a command line: taking `<`, `>` and `>>` with their file names off the line,
// cutting it into pipe stages, and the two saved-handle slots that put standard input and
// output back when the line is done (in shell.redirection; CTTY fills them to move the terminal).
#pragma once

#include <cstdint>

enum class OutputMode : uint8_t { Truncate, Append };

bool isRedirectionChar(char ch);   // '<', '>' and '|'

// Rewrites line in place: operators and their file names are removed and each '|' outside
// quotes becomes a NUL, so the stages follow each other in the buffer. Only the last `<` and
// the last `>` count (their names, possibly empty, replace *inputName and *outputName, which
// belong to the caller); `>>` anywhere makes the output append. Returns the number of stages,
// or -1 after message 17 when a name cannot be copied (the line is then partly rewritten).
int parseRedirections(char* line, char** inputName, char** outputName, OutputMode* outputMode);

// Puts the saved handles back as handles 0 and 1 and empties the slots; a slot that is empty
// leaves its handle alone. The standard streams are set up again over the handles.
void restoreStandardHandles();

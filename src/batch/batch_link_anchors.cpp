// TEMPORARY, until the shell library is linked whole or the weak placeholders of the commands
// go: from a static library the linker takes a command's weak placeholder and never loads the
// file with the real handler unless something else refers to that file. The batch contexts
// are always linked (external execution starts batch files), and their references here load
// the files of CALL, GOTO, SHIFT, IF, PAUSE, DATE, TIME and PROMPT, whose strong handlers then
// replace the placeholders.
#include "batch/batch.h"

extern const unsigned char callCommandLinked;
extern const unsigned char gotoShiftCommandsLinked;
extern const unsigned char ifCommandLinked;
extern const unsigned char pauseCommandLinked;
extern const unsigned char dateTimeCommandsLinked;
extern const unsigned char promptCommandLinked;

const unsigned char* const* batchCommandFiles() {
    static const unsigned char* const files[] = {
    &callCommandLinked,
    &gotoShiftCommandsLinked,
    &ifCommandLinked,
    &pauseCommandLinked,
    &dateTimeCommandsLinked,
    &promptCommandLinked,
    };
    return files;
}

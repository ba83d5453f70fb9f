// PAUSE: shows its text (or "Press any key to continue . . .") and waits for one key.
#include "dos/stream.h"
#include "messages/messages.h"
#include "shell/commands.h"

uint16_t commandPause(char* arguments) {
    if (arguments != nullptr && *arguments != '\0') streamPuts(arguments, standardOutput);
    else printMessage(MSG_PRESS_ANY_KEY);
    streamFlush(standardOutput);
    readKey();   // an extended key is read whole; Ctrl-C counts as a Ctrl-Break
    streamPutChar('\n', standardOutput);
    streamFlush(standardOutput);
    return 0;
}


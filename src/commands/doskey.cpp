// DOSKEY: the line editor's features are built in, which is all there is to say.
#include "messages/messages.h"
#include "shell/commands.h"

uint16_t commandDoskey(char*) {
    printMessage(MSG_DOSKEY_ENABLED);
    return 0;
}

// BEEP: the warning sound.
#include "messages/messages.h"
#include "shell/commands.h"

uint16_t commandBeep(char*) {
    soundBeep();
    return 0;
}

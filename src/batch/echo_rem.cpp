// ECHO, which switches the echoing of batch lines or prints its text, and REM, which does
// nothing (a redirection on its line has already been applied).
#include "dos/stream.h"
#include "messages/messages.h"
#include "shell/commands.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

namespace {

bool isWhiteSpaceChar(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

}  // namespace

// The text starts right after the name: its first character (the blank, '.', ':' ...) is
// the separator and never printed.
uint16_t commandEcho(char* arguments) {
    bool separatorIsBlank = true;
    char* rest = arguments;
    if (*rest != '\0') {
        separatorIsBlank = isWhiteSpaceChar(*rest);
        ++rest;
    }
    switch (parseOnOff(rest)) {
        case ONOFF_ON:
            shell.echoOn = 1;
            break;
        case ONOFF_OFF:
            shell.echoOn = 0;
            break;
        case ONOFF_OTHER:
            streamPuts(rest, standardOutput);
            streamPutChar('\n', standardOutput);
            break;
        default:
            if (!separatorIsBlank) streamPutChar('\n', standardOutput);
            else printMessage(MSG_ECHO_STATE, shell.echoOn ? "on" : "off");
            break;
    }
    return 0;
}

uint16_t commandRem(char* arguments) { return 0; }

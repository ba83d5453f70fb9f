// BREAK and VERIFY: show or switch DOS's Ctrl-Break checking and write verification flags.
#include "dos/dos_call.h"
#include "messages/messages.h"
#include "shell/commands.h"
#include "text/splitters.h"

namespace {

// One DOS flag with its reader, writer and the message that shows it.
struct DosFlag {
    bool (*read)();
    void (*write)(bool on);
    uint16_t stateMessage;
};

constexpr DosFlag BREAK_FLAG = {dosBreakChecking, dosSetBreakChecking, MSG_BREAK_STATE};
constexpr DosFlag VERIFY_FLAG = {dosVerifyFlag, dosSetVerifyFlag, MSG_VERIFY_STATE};

uint16_t showOrSwitch(const DosFlag& flag, const char* arguments) {
    switch (parseOnOff(arguments)) {
        case ONOFF_ON: flag.write(true); return 0;
        case ONOFF_OFF: flag.write(false); return 0;
        case ONOFF_EMPTY:
        case ONOFF_MISSING:
            printMessage(flag.stateMessage, flag.read() ? "on" : "off");
            return 0;
        default:
            errorOnOrOffRequired();
            return 1;
    }
}

}  // namespace

uint16_t commandBreak(char* arguments) { return showOrSwitch(BREAK_FLAG, arguments); }
uint16_t commandVerify(char* arguments) { return showOrSwitch(VERIFY_FLAG, arguments); }

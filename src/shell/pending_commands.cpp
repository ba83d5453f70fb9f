// Placeholders for the internal commands that are not built yet: each says so with message 71.
// They are weak, so the real handler, wherever it is defined, takes their place at link time.
#include "messages/messages.h"
#include "shell/commands.h"

namespace {

uint16_t notImplemented() {
    printMessage(MSG_NOT_IMPLEMENTED);
    return 1;
}

}  // namespace

#define PENDING_COMMAND(handler) \
    __attribute__((weak)) uint16_t handler(char*) { return notImplemented(); }

PENDING_COMMAND(commandAlias)
PENDING_COMMAND(commandBeep)
PENDING_COMMAND(commandBreak)
PENDING_COMMAND(commandCall)
PENDING_COMMAND(commandCd)
PENDING_COMMAND(commandCdd)
PENDING_COMMAND(commandChcp)
PENDING_COMMAND(commandCls)
PENDING_COMMAND(commandCopy)
PENDING_COMMAND(commandCtty)
PENDING_COMMAND(commandDate)
PENDING_COMMAND(commandDel)
PENDING_COMMAND(commandDir)
PENDING_COMMAND(commandDirs)
PENDING_COMMAND(commandDoskey)
PENDING_COMMAND(commandFor)
PENDING_COMMAND(commandGoto)
PENDING_COMMAND(commandHistory)
PENDING_COMMAND(commandIf)
PENDING_COMMAND(commandLoadHigh)
PENDING_COMMAND(commandLoadFix)
PENDING_COMMAND(commandMemory)
PENDING_COMMAND(commandMd)
PENDING_COMMAND(commandPath)
PENDING_COMMAND(commandPause)
PENDING_COMMAND(commandPrompt)
PENDING_COMMAND(commandPushd)
PENDING_COMMAND(commandPopd)
PENDING_COMMAND(commandRd)
PENDING_COMMAND(commandRen)
PENDING_COMMAND(commandShift)
PENDING_COMMAND(commandTime)
PENDING_COMMAND(commandTruename)
PENDING_COMMAND(commandType)
PENDING_COMMAND(commandVerify)
PENDING_COMMAND(commandVol)
PENDING_COMMAND(commandWhich)

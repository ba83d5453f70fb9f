// CTTY: moves the terminal to another character device. Standard error changes at once;
// standard input and output change when the current line's redirection is put back, or at
// once when no line is running (the shell's own command line names the device).
#include <cstring>

#include "dos/device_handles.h"
#include "dos/dos_call.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "messages/messages.h"
#include "shell/commands.h"
#include "shell/redirection.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

namespace {

void fillSlot(int16_t& slot, uint16_t handle) {
    if (slot >= 0) dosClose(uint16_t(slot));
    slot = int16_t(handle);
}

}  // namespace

uint16_t commandCtty(char* arguments) {
    char* name = arguments ? skipDelimiters(arguments) : nullptr;
    if (name != nullptr) trimTrailingDelimiters(name);
    if (name == nullptr || *name == '\0') {
        printMessage(MSG_HELP_CTTY);
        return 1;
    }
    // The colon form is dropped in the caller's text; the message shows the name as given.
    char* shown = heapDuplicate(name);
    const char* reported = shown ? shown : name;
    int opened = openFileByName(name, OPEN_READ_WRITE, PERMISSION_DEFAULT);
    uint16_t status = 1;
    if (opened < 0) {
        errorInvalidDevice(reported);
    } else {
        uint16_t handle = uint16_t(opened);
        uint16_t info = getDeviceInfo(handle);
        uint16_t written = 0;
        bool usable = (info & DEVICE_BIT_CHARACTER) && dosWrite(handle, "\r\n", 2, written) == 0 &&
                      written == 2;
        if (!usable) {
            dosClose(handle);
            errorInvalidDevice(reported);
        } else {
            setDeviceInfo(handle, uint16_t((info & 0xFF) | DEVICE_BIT_CONSOLE_INPUT |
                                           DEVICE_BIT_CONSOLE_OUTPUT));
            streamFlush(standardOutput);
            streamFlush(standardError);
            bool errorMoved = dosForceDuplicate(handle, 2) == 0;
            uint16_t copy = 0;
            bool copied = dosDuplicate(handle, copy) == 0;
            fillSlot(shell.redirection.savedStdin, handle);
            if (copied) fillSlot(shell.redirection.savedStdout, copy);
            initialiseStandardStreams();
            if (!errorMoved || !copied) {
                errorTerminalChange(reported);
            } else {
                status = 0;
            }
            if (shell.redirection.lineDepth == 0) restoreStandardHandles();
        }
    }
    heapFree(shown);
    return status;
}

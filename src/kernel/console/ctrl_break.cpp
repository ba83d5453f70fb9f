// Ctrl-Break: the BREAK flag, spotting a pending Ctrl-C (a key 3 at the front of the queue or
// a host SIGINT), and raising INT 23h through the vector table with its carry-flag answer.
// DOS's own INT 23h handler (which ends the program) is the interrupt layer's default.
#include "kernel/console/console.h"
#include "kernel/console/terminal.h"
#include "kernel/cpu/cpu.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/devices/critical_error.h"

namespace kernel {
namespace {

bool breakChecking = false;

}  // namespace

bool breakCheckingOn() { return breakChecking; }
void setBreakChecking(bool on) { breakChecking = on; }

bool ctrlBreakPending() {
    if (hostBreaks > 0) return true;
    uint16_t key;
    return peekKeyboard(key) && (key & 0xFF) == 3;
}

// A handler that asks for the end when no program runs in the CPU (the native shell is the
// caller) ends nothing, so the caller goes on as after an IRET. A handler that ended the
// program itself (4Ch inside INT 23h) leaves the CPU unwinding: that counts as ended too.
bool raiseCtrlBreak() {
    if (!raiseBreakInterrupt()) return false;
    return terminateRunningProgram(1) || unwinding();
}

bool checkCtrlBreak(bool always) {
    if (!always && !breakChecking) return false;
    if (!ctrlBreakPending()) return false;
    readKeyboard();   // the Ctrl-C itself
    static const uint8_t ECHO[] = {'^', 'C', '\r', '\n'};
    for (uint8_t ch : ECHO) consoleWriteChar(ch, false);
    return raiseCtrlBreak();
}

}  // namespace kernel

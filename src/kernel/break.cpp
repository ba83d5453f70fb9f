// Ctrl-Break: the BREAK flag, spotting a pending Ctrl-C (a key 3 at the front of the queue or
// a host SIGINT), and raising INT 23h through the vector table with its carry-flag answer.
// DOS's own INT 23h handler (which ends the program) is the interrupt layer's default.
#include "console.h"
#include "critical_error.h"
#include "interrupts.h"
#include "terminal.h"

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

bool raiseCtrlBreak() {
    if (!raiseBreakInterrupt()) return false;
    terminateRunningProgram(1);
    return true;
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

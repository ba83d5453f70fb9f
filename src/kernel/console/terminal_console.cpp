// Starting and ending the console as a whole: the terminal in raw mode with its way back on
// every exit path, the screen, and the default critical-error handler.
#include "kernel/console/console.h"
#include "kernel/console/terminal.h"
#include "kernel/devices/critical_error.h"

namespace kernel {

void initialiseConsole() {
    detectTerminals();
    installConsoleSignalHandlers();
    enterRawMode();
    resetKeyboard();
    resetConsoleInput();
    initialiseScreen();
    initialiseCriticalErrors();
}

void restoreConsole() {
    screenReturnsToShell();
    leaveRawMode();
}

}  // namespace kernel

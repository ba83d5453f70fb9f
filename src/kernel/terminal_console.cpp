// Starting and ending the console as a whole: the terminal in raw mode with its way back on
// every exit path, the screen, and the default critical-error handler.
#include "console.h"
#include "critical_error.h"
#include "terminal.h"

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

void restoreConsole() { leaveRawMode(); }

}  // namespace kernel

// The shell's one state record and its reset.
#include "shell/shell_state.h"

Shell shell;

void resetShell() {
    ProcessResources kept = shell.process;
    shell = Shell{};
    shell.process = kept;
}

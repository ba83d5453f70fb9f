// The failure the host's exit code reports: kept in the shell's record by the places that find
// a command could not run, read by the host when the shell ends.
#include "shell/host_exit.h"

#include "shell/shell_state.h"

void noteHostFailure(int code) { shell.hostFailure = code; }
int hostFailure() { return shell.hostFailure; }
void clearHostFailure() { shell.hostFailure = 0; }

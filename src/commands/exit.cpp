// EXIT: asks the command loop to end the shell after this line (a permanent shell goes on).
#include "shell/commands.h"
#include "shell/shell_state.h"

uint16_t commandExit(char* arguments) {
    shell.exitRequested = 1;
    return 0;
}

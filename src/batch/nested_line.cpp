// Running the command of CALL and IF as a line of its own.
#include <cstring>

#include "batch/batch.h"
#include "batch/batch_commands.h"
#include "shell/execute_line.h"

void executeNestedLine(const char* text) {
    char line[BATCH_LINE_SIZE];
    std::strncpy(line, text, sizeof line - 1);
    line[sizeof line - 1] = '\0';
    executeLine(line, false);
}

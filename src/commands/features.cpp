// ?: the internal commands in table order, eight to a line, and the features of this build.
#include <initializer_list>

#include "dos/library_state.h"
#include "dos/stream.h"
#include "dos/swap_mode.h"
#include "messages/messages.h"
#include "shell/commands.h"
#include "shell/dispatch.h"
#include "shell/shell_state.h"

namespace {

constexpr int NAMES_PER_LINE = 8;

}  // namespace

void listCommandsAndFeatures() {
    printMessage(MSG_INTERNAL_COMMANDS);
    int column = 0;
    for (const CommandEntry& entry : commandTable()) {
        if (++column == NAMES_PER_LINE) {
            streamPrintf(standardOutput, "%s\n", entry.name);
            column = 0;
        } else {
            streamPrintf(standardOutput, "%-10s", entry.name);
        }
    }
    if (column != 0) streamPutChar('\n', standardOutput);

    // 147 features heading; 148 aliases, 149 enhanced input, 150 history, 151 filename
    // completion, 154 last dir, 155 kernel swap.
    for (uint16_t id : {147, 148, 149, 150, 151, 154, 155}) printMessage(id);
    if (dosLibrary.swapMode != SWAP_UNAVAILABLE && shell.swapDefault == 1)
        printMessage(157);   // default to swap
    // 158 installable commands, 159 DOS NLS, 160 directory stack.
    for (uint16_t id : {158, 159, 160}) printMessage(id);
    streamPutChar('\n', standardOutput);
}

uint16_t commandFeatures(char* arguments) {
    listCommandsAndFeatures();
    return 0;
}

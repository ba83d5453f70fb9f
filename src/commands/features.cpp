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

    for (uint16_t id : {MSG_FEATURES, MSG_FEATURE_ALIASES, MSG_FEATURE_ENHANCED_INPUT,
                        MSG_FEATURE_HISTORY, MSG_FEATURE_COMPLETION, MSG_FEATURE_LAST_DIRECTORY,
                        MSG_FEATURE_KERNEL_SWAP})
        printMessage(id);
    if (dosLibrary.swapMode != SWAP_UNAVAILABLE && shell.swapDefault == 1)
        printMessage(MSG_FEATURE_DEFAULT_SWAP);
    for (uint16_t id : {MSG_FEATURE_INSTALLABLE_COMMANDS, MSG_FEATURE_NLS,
                        MSG_FEATURE_DIRECTORY_STACK})
        printMessage(id);
    streamPutChar('\n', standardOutput);
}

uint16_t commandFeatures(char* arguments) {
    listCommandsAndFeatures();
    return 0;
}

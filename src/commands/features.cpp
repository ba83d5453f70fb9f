// ?: the internal commands in table order, eight to a line, and the features of this build.
#include <cstring>
#include <initializer_list>

#include "dos/heap.h"
#include "dos/library_state.h"
#include "dos/stream.h"
#include "dos/swap_mode.h"
#include "kernel/memory/address_space.h"
#include "messages/messages.h"
#include "shell/commands.h"
#include "shell/dispatch.h"
#include "shell/shell_state.h"

namespace {

constexpr int NAMES_PER_LINE = 8;
constexpr uint16_t BIOS_SCREEN_COLUMNS = 0x4A;   // word in the BIOS data area at 0040h

size_t screenColumns() {
    uint16_t columns = kernel::readWord(0x40, BIOS_SCREEN_COLUMNS);
    return columns != 0 ? columns : 80;
}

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

    printMessage(MSG_FEATURES);
    bool swapByDefault = dosLibrary.swapMode != SWAP_UNAVAILABLE && shell.swapDefault == 1;
    size_t used = 0, width = screenColumns();
    for (uint16_t id : {MSG_FEATURE_ALIASES, MSG_FEATURE_ENHANCED_INPUT, MSG_FEATURE_HISTORY,
                        MSG_FEATURE_COMPLETION, MSG_FEATURE_LAST_DIRECTORY,
                        MSG_FEATURE_KERNEL_SWAP, MSG_FEATURE_DEFAULT_SWAP,
                        MSG_FEATURE_INSTALLABLE_COMMANDS, MSG_FEATURE_NLS,
                        MSG_FEATURE_DIRECTORY_STACK}) {
        if (id == MSG_FEATURE_DEFAULT_SWAP && !swapByDefault) continue;
        char* text = fetchMessage(id);
        if (text == nullptr) continue;
        // A feature that would run past the screen's edge starts the next line.
        size_t length = std::strlen(text);
        size_t shown = length;
        while (shown > 0 && text[shown - 1] == ' ') --shown;
        if (used > 0 && used + shown > width) {
            streamPutChar('\n', standardOutput);
            used = 0;
        }
        streamPuts(text, standardOutput);
        used += length;
        heapFree(text);
    }
    streamPutChar('\n', standardOutput);
}

uint16_t commandFeatures(char* arguments) {
    listCommandsAndFeatures();
    return 0;
}

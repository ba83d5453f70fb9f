// MEMORY: the sizes and free space of the environment, the context block and its areas, and
// the shell's heap.
#include "commands/context_figures.h"
#include "dos/environment.h"
#include "dos/heap.h"
#include "messages/messages.h"
#include "shell/commands.h"

namespace {

void printLimited(uint16_t message, const AreaFigures& area) {
    printMessage(message, unsigned(area.limit), unsigned(area.current), unsigned(area.items));
}

void printUsed(uint16_t message, const AreaFigures& area) {
    printMessage(message, unsigned(area.current), unsigned(area.items));
}

}  // namespace

uint16_t commandMemory(char*) {
    uint16_t environment = currentEnvironment();
    unsigned environmentBytes = environment ? envResizeBy(environment, 0) : 0;
    unsigned environmentFree = environment ? envBytesFree(environment) : 0;
    printMessage(MSG_ENVIRONMENT_FIGURES, environmentBytes, environmentFree);

    ContextFigures context = contextFigures();
    printMessage(MSG_CONTEXT_FIGURES, unsigned(context.blockBytes), unsigned(context.freeBytes));
    printLimited(MSG_ALIAS_FIGURES, context.aliases);
    printLimited(MSG_HISTORY_FIGURES, context.history);
    printLimited(MSG_DIRECTORY_STACK_FIGURES, context.directoryStack);
    printUsed(MSG_LAST_DIRECTORY_FIGURES, context.lastDirectory);
    printUsed(MSG_SWAP_INFO_FIGURES, context.swapInfo);

    printMessage(MSG_HEAP_FIGURE, static_cast<unsigned long>(heapFreeBytes()));
    return 0;
}

// The context block's figures for MEMORY: per accounted area its limit, bytes and items, and
// the block's size and free bytes.
#include "commands/context_figures.h"
#include "context/context.h"
#include "dos/dos_memory.h"
#include "dos/environment.h"
#include "shell/shell_state.h"

namespace {

AreaFigures areaFigures(uint8_t tag) {
    const ContextTagState& state = *contextTagState(tag);
    return {state.limit, state.current, contextItemCount(tag)};
}

}  // namespace

ContextFigures contextFigures() {
    ContextFigures figures;
    if (shell.context.segment == 0) return figures;
    figures.blockBytes = dosBlockBytes(shell.context.segment);
    figures.freeBytes = envBytesFree(shell.context.segment);
    figures.aliases = areaFigures(TAG_ALIASES);
    figures.history = areaFigures(TAG_HISTORY);
    figures.directoryStack = areaFigures(TAG_DIRECTORY_STACK);
    figures.lastDirectory = areaFigures(TAG_LAST_DIRECTORY);
    figures.swapInfo = areaFigures(TAG_SWAP_INFO);
    return figures;
}

// The context store's figures that MEMORY prints: per area its limit, current bytes and item
// count, and the block's size and free bytes.
#pragma once

#include <cstdint>

struct AreaFigures {
    uint16_t limit = 0;
    uint16_t current = 0;
    uint16_t items = 0;
};

struct ContextFigures {
    uint16_t blockBytes = 0;   // 0 when there is no context block
    uint16_t freeBytes = 0;
    AreaFigures aliases, history, directoryStack, lastDirectory, swapInfo;
};

ContextFigures contextFigures();

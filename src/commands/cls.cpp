// CLS: clears the screen in light grey on black and puts the cursor at the top left.
#include "dos/stream.h"
#include "kernel/console/console.h"
#include "shell/commands.h"

namespace {
constexpr uint8_t LIGHT_GREY_ON_BLACK = 0x07;   // background 0 in the high nibble, text 7
}

uint16_t commandCls(char*) {
    // What the shell has buffered belongs above the cleared screen.
    streamFlush(standardOutput);
    streamFlush(standardError);
    kernel::clearScreen(LIGHT_GREY_ON_BLACK);
    return 0;
}

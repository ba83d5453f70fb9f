// The speaker: a terminal can only ring its bell, so a tone is one BEL and the time the tone
// and its pause would take. Without a terminal nobody hears it, so it costs nothing.
#include <time.h>

#include <cerrno>

#include "kernel/console/console.h"
#include "kernel/console/console_output.h"

namespace kernel {

void soundTone(uint16_t hertz, uint16_t milliseconds, uint16_t pause) {
    if (!screenIsTerminal()) return;
    screenWriteChar(7);
    flushConsoleOutput();
    uint32_t total = uint32_t(milliseconds) + pause;
    struct timespec wait = {time_t(total / 1000), long(total % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

}  // namespace kernel

// The console's output buffer: one buffer for both host outputs, so that what goes to standard
// output and to standard error keeps its order when both reach the same place.
#include "kernel/console/console_output.h"

#include <cstring>

#include "base/host_io.h"
#include "kernel/console/terminal.h"
#include "kernel/cpu/cpu.h"

namespace kernel {
namespace {

constexpr size_t CONSOLE_BUFFER_SIZE = 64 * 1024;

struct PendingOutput {
    int fd = -1;
    size_t used = 0;
    char bytes[CONSOLE_BUFFER_SIZE];
};
PendingOutput pending;

}  // namespace

void flushConsoleOutput() {
    if (pending.used == 0) return;
    size_t used = pending.used;
    pending.used = 0;
    hostWriteAll(pending.fd, pending.bytes, used);
}

void flushConsoleOutputForTerminal() {
    if (pending.used > 0 && hostIsTerminal(pending.fd)) flushConsoleOutput();
}

void queueConsoleOutput(int fd, const void* data, size_t size) {
    if (size == 0) return;
    if (pending.used > 0 && (fd != pending.fd || pending.used + size > CONSOLE_BUFFER_SIZE))
        flushConsoleOutput();
    if (size >= CONSOLE_BUFFER_SIZE || (cpuDepth() > 0 && hostIsTerminal(fd))) {
        flushConsoleOutput();
        hostWriteAll(fd, data, size);
        return;
    }
    pending.fd = fd;
    std::memcpy(pending.bytes + pending.used, data, size);
    pending.used += size;
}

}  // namespace kernel

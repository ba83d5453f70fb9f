// The console's output buffer: one buffer for both host outputs, so that what goes to standard
// output and to standard error keeps its order when both reach the same place.
#include "kernel/console/console_output.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstring>

#include "base/host_io.h"
#include "kernel/console/terminal.h"
#include "kernel/cpu/cpu.h"

namespace kernel {
namespace {

constexpr size_t CONSOLE_BUFFER_SIZE = 64 * 1024;

// `used` grows only after the bytes are in place and `sent` after each write, so a fatal signal
// that interrupts either finds the queue consistent (writeQueuedOutputFromSignal).
struct PendingOutput {
    volatile int fd = -1;
    volatile size_t used = 0;
    volatile size_t sent = 0;   // of `used`, written already by a flush under way
    char bytes[CONSOLE_BUFFER_SIZE];
};
PendingOutput pending;

// The most a dying process writes at once: a pipe that poll() finds writable takes this much
// without blocking. How long it waits for a reader that takes nothing.
constexpr size_t SIGNAL_WRITE_PIECE = PIPE_BUF;
constexpr int SIGNAL_WRITE_TIMEOUT_MS = 1000;

// Writes bytes[sent, used) with poll() and write() alone (async-signal-safe); a failure drops
// the rest. From a fatal signal it never blocks for long, so that the process still ends when
// no one reads its output.
void writePending(bool fromSignal) {
    while (pending.sent < pending.used && pending.used <= CONSOLE_BUFFER_SIZE) {
        size_t left = pending.used - pending.sent;
        if (fromSignal) {
            struct pollfd ready = {pending.fd, POLLOUT, 0};
            if (poll(&ready, 1, SIGNAL_WRITE_TIMEOUT_MS) <= 0 || ready.revents != POLLOUT) break;
            if (left > SIGNAL_WRITE_PIECE) left = SIGNAL_WRITE_PIECE;
        }
        ssize_t n = write(pending.fd, pending.bytes + pending.sent, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.sent = pending.sent + size_t(n);
    }
    pending.used = 0;
    pending.sent = 0;
}

}  // namespace

void flushConsoleOutput() {
    if (pending.used == 0) return;
    writePending(false);
}

void writeQueuedOutputFromSignal() {
    static volatile sig_atomic_t tried = 0;   // once: a crash in here must not come back here
    if (tried) return;
    tried = 1;
    if (pending.used > pending.sent) writePending(true);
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
    std::atomic_signal_fence(std::memory_order_release);   // the bytes before the count
    pending.used = pending.used + size;
}

}  // namespace kernel

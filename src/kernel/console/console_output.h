// Console output held back and written to the host in large pieces. Everything the console
// writes to host standard output or error passes through here, in order; the pending bytes go
// out when the buffer fills, when output moves to the other descriptor, and at every explicit
// flushConsoleOutput (before keyboard reads, terminal queries, waits, forks, program runs and
// at exit) or, on a terminal, flushConsoleOutputForTerminal (at the end of each command).
#pragma once

#include <cstddef>

namespace kernel {

// Queues `size` bytes for host descriptor `fd`. On a terminal, while a DOS program runs, the
// bytes go out at once: the program may compute for long with no further call that flushes.
void queueConsoleOutput(int fd, const void* data, size_t size);
// Writes out everything queued. Cheap when nothing is pending.
void flushConsoleOutput();
// The same when what is queued goes to a terminal, where a person waits for it; output into a
// file or pipe waits for the buffer to fill (or another flush point).
void flushConsoleOutputForTerminal();
// For the fatal-signal handlers: writes what is queued with write() alone, so that output the
// program produced is not lost with it. Async-signal-safe.
void writeQueuedOutputFromSignal();

}  // namespace kernel

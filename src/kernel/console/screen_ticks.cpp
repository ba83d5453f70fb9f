// Ticks for the screen at a terminal: while a program runs, a helper thread asks the CPU to
// stop about 30 times a second, so that the screen is looked at (and drawn) even while the
// program loops without calling anything. The drawing itself happens in the main thread; the
// helper sleeps on a pipe while no program runs, so an idle shell is not woken.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "base/background_thread.h"
#include "kernel/console/video.h"
#include "kernel/cpu/cpu.h"

namespace kernel {
namespace {

constexpr int TICK_MILLISECONDS = 33;

pid_t tickOwner = 0;                  // the process whose thread runs (a forked copy has none)
int wakeWrite = -1;                   // a byte here wakes the thread
std::atomic<bool> ticking{false};

// Set once the thread runs its own code (see startThread).
std::atomic<bool> threadStarted{false};

void* tickLoop(void* argument) {
    threadStarted = true;
    int wakeRead = int(reinterpret_cast<intptr_t>(argument));
    for (;;) {
        struct pollfd wake = {wakeRead, POLLIN, 0};
        if (poll(&wake, 1, ticking ? TICK_MILLISECONDS : -1) > 0) {
            char drained[64];
            while (read(wakeRead, drained, sizeof drained) > 0) {
            }
            continue;
        }
        if (ticking) requestCpuAttention();
    }
    return nullptr;
}

void startThread() {
    pid_t self = getpid();
    if (tickOwner == self) return;
    tickOwner = self;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wakeWrite = ends[1];
    threadStarted = false;
    bool created = startBackgroundThread(tickLoop, reinterpret_cast<void*>(intptr_t(ends[0])));
    // A fork (a secondary shell) must not come while the thread is still being set up: that
    // can leave the allocator's locks held in the copy for good.
    while (created && !threadStarted) sched_yield();
}

}  // namespace

void setScreenTicks(bool on) {
    if (on) startThread();
    if (ticking.exchange(on) == on || wakeWrite < 0) return;
    char byte = 1;
    ssize_t ignored = write(wakeWrite, &byte, 1);
    (void)ignored;
}

}  // namespace kernel

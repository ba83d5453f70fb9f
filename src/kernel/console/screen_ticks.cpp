// Ticks for the screen at a terminal: a helper thread asks the CPU to stop about 30 times a
// second, so that the screen is looked at (and drawn) even while a program runs in a loop
// that calls nothing. The thread touches nothing else; the drawing happens in the main thread.
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "kernel/console/video.h"
#include "kernel/cpu/cpu.h"

namespace kernel {
namespace {

constexpr long TICK_NANOSECONDS = 33 * 1000 * 1000;

pid_t tickOwner = 0;   // the process whose thread runs (a forked copy has none)

void* tickLoop(void*) {
    struct timespec interval = {0, TICK_NANOSECONDS};
    for (;;) {
        nanosleep(&interval, nullptr);
        requestCpuAttention();
    }
    return nullptr;
}

}  // namespace

void startScreenTicks() {
    pid_t self = getpid();
    if (tickOwner == self) return;
    tickOwner = self;
    // Signals belong to the main thread.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, tickLoop, nullptr) == 0) pthread_detach(thread);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace kernel

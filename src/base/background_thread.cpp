// Background threads created directly: std::thread reports a refusal by throwing, which
// without exceptions is an abort.
#include "base/background_thread.h"

#include <pthread.h>
#include <signal.h>

namespace {

// What the loops need, with room for the sanitizers' own use of the stack.
constexpr size_t STACK_SIZE = 256 * 1024;

}  // namespace

bool startBackgroundThread(void* (*body)(void*), void* argument) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, STACK_SIZE);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t thread;
    bool created = pthread_create(&thread, &attributes, body, argument) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attributes);
    return created;
}

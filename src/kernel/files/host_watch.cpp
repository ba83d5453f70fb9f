// Folder watches: one inotify instance whose events arrive as a signal to the main thread (so
// that a change by another process is counted before anything that process does afterwards
// can reach us). The handler drains the queue and moves the count on; what the events say does
// not matter, as any of them makes every check ask the host again.
#include "kernel/files/host_watch.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <unordered_map>

namespace kernel {

namespace {

// Everything that changes what a listing or a file's status shows (not reads or opens).
constexpr uint32_t CHANGE_EVENTS = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF |
                                   IN_MOVE_SELF;

// A process younger than this gets no watch (see host_watch.h).
constexpr int64_t WATCH_AFTER_NANOSECONDS = 20'000'000;

int64_t monotonic() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

const int64_t processStart = monotonic();
int watchFd = -1;
bool started = false;
bool reliable = true;
std::atomic<uint64_t> events{0};
std::unordered_map<int, int> uses;   // watch -> uses

static_assert(std::atomic<uint64_t>::is_always_lock_free);

void onWatchSignal(int) {
    int saved = errno;
    alignas(inotify_event) char buffer[4096];
    while (read(watchFd, buffer, sizeof buffer) > 0) {}
    events.fetch_add(1, std::memory_order_relaxed);
    errno = saved;
}

void forgetInChild() { reliable = false; }

bool start() {
    if (started) return watchFd >= 0;
    started = true;
    pthread_atfork(nullptr, nullptr, forgetInChild);
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    struct sigaction action = {};
    action.sa_handler = onWatchSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    struct f_owner_ex owner = {F_OWNER_TID, gettid()};
    int flags = fcntl(fd, F_GETFL);
    watchFd = fd;
    if (sigaction(SIGIO, &action, nullptr) != 0 || fcntl(fd, F_SETOWN_EX, &owner) != 0 ||
        flags < 0 || fcntl(fd, F_SETFL, flags | O_ASYNC) != 0) {
        close(fd);
        watchFd = -1;
        return false;
    }
    return true;
}

}  // namespace

int watchFolder(int directoryFd) {
    if (!reliable || monotonic() - processStart < WATCH_AFTER_NANOSECONDS || !start()) return -1;
    std::string path = "/proc/self/fd/" + std::to_string(directoryFd);
    int watch = inotify_add_watch(watchFd, path.c_str(), CHANGE_EVENTS | IN_ONLYDIR);
    if (watch < 0) return -1;
    ++uses[watch];
    return watch;
}

void unwatchFolder(int watch) {
    if (watch < 0 || !reliable) return;
    auto it = uses.find(watch);
    if (it == uses.end() || --it->second > 0) return;
    uses.erase(it);
    inotify_rm_watch(watchFd, watch);
}

uint64_t hostEventCount() { return events.load(std::memory_order_relaxed); }

bool watchesReliable() { return reliable; }

}  // namespace kernel

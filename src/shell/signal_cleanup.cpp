// The fatal-signal cleanup: host paths of the temporary files kept ready in fixed buffers, so
// that the handler only calls unlink() and kill(), which are async-signal-safe.
#include "shell/signal_cleanup.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>

#include "kernel/console/terminal.h"
#include "kernel/files/files.h"

namespace {

constexpr int FILE_SLOTS = 4;            // a pipe's two files, COPY's stand-in, one spare
constexpr uint32_t HOST_PATH_SIZE = 4096;

// Zero as static storage is: an initialiser would be a write to every slot at start-up (a
// page each) for a table that most runs never use.
struct TemporaryFile {
    volatile sig_atomic_t used;
    char hostPath[HOST_PATH_SIZE];
};
TemporaryFile files[FILE_SLOTS];
volatile pid_t runningChild = 0;

void onFatalSignal(int signalNumber) {
    if (runningChild > 0) kill(runningChild, signalNumber == SIGKILL ? SIGTERM : signalNumber);
    for (TemporaryFile& file : files)
        if (file.used) unlink(file.hostPath);
}

}  // namespace

void installSignalCleanup() { kernel::setFatalSignalHook(onFatalSignal); }

void rememberTemporaryFile(const char* dosName) {
    for (TemporaryFile& file : files) {
        if (file.used) continue;
        if (kernel::hostPathOf(dosName, file.hostPath, HOST_PATH_SIZE) == 0) file.used = 1;
        return;
    }
}

void forgetTemporaryFile(const char* dosName) {
    char hostPath[HOST_PATH_SIZE];
    if (kernel::hostPathOf(dosName, hostPath, HOST_PATH_SIZE) != 0) return;
    for (TemporaryFile& file : files)
        if (file.used && std::strcmp(file.hostPath, hostPath) == 0) file.used = 0;
}

sigset_t fatalSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : {SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signalNumber);
    return set;
}

void holdFatalSignals() {
    sigset_t set = fatalSignalSet();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void releaseFatalSignals() {
    sigset_t set = fatalSignalSet();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void setRunningChild(pid_t child) { runningChild = child; }

void adoptAsChild(pid_t parent) {
    for (TemporaryFile& file : files) file.used = 0;
    runningChild = 0;
    // SIGTERM rather than SIGKILL, so that this copy cleans up after itself in turn.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) raise(SIGTERM);   // the parent died before the line above
}

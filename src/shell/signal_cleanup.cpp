// The fatal-signal cleanup: host paths of the temporary files kept ready in fixed buffers, so
// that the handler only calls unlink() and kill(), which are async-signal-safe.
#include "shell/signal_cleanup.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "kernel/console/terminal.h"
#include "kernel/files/files.h"
#include "shell/leftover_watch.h"

namespace {

constexpr int FILE_SLOTS = 4;            // a pipe's two files, COPY's stand-in, one spare
constexpr uint32_t HOST_PATH_SIZE = 4096;
constexpr size_t DOS_NAME_SIZE = 260;

// Found again by the DOS name it was made with: once the file is gone its host path may no
// longer be worked out. Zero as static storage is: initialisers would be a write to every slot
// at start-up (a page each) for a table that most runs never use.
struct TemporaryFile {
    volatile sig_atomic_t used;
    uint64_t device, inode;   // which file it is, for the leftover watcher
    char dosName[DOS_NAME_SIZE];
    char hostPath[HOST_PATH_SIZE];
};
TemporaryFile files[FILE_SLOTS];
volatile pid_t runningChild = 0;

void onFatalSignal(int signalNumber) {
    if (runningChild > 0) kill(runningChild, signalNumber == SIGKILL ? SIGTERM : signalNumber);
    for (TemporaryFile& file : files) {
        if (!file.used) continue;
        unwatchTemporaryFile(file.device, file.inode);
        unlink(file.hostPath);
    }
}

// The file the kernel last made for us, as the watcher was told of it.
struct Witnessed {
    bool seen = false;
    uint64_t device = 0, inode = 0;
};
Witnessed witnessed;

void witnessCreation(int fd, const char* hostPath) {
    struct stat file;
    if (fstat(fd, &file) == 0) witnessed = {true, uint64_t(file.st_dev), uint64_t(file.st_ino)};
    watchCreatedFile(fd, hostPath);
}

}  // namespace

void installSignalCleanup() { kernel::setFatalSignalHook(onFatalSignal); }

void prepareTemporaryFiles() {
    startLeftoverWatch();
    witnessed = {};
    kernel::setCreationWitness(witnessCreation);
}

void temporaryFileMade(bool made) {
    kernel::setCreationWitness(nullptr);
    if (!made && witnessed.seen) unwatchTemporaryFile(witnessed.device, witnessed.inode);
}

void rememberTemporaryFile(const char* dosName) {
    if (std::strlen(dosName) >= DOS_NAME_SIZE) return;
    for (TemporaryFile& file : files) {
        if (file.used) continue;
        struct stat identity;
        if (kernel::hostPathOf(dosName, file.hostPath, HOST_PATH_SIZE) != 0 ||
            stat(file.hostPath, &identity) != 0)
            return;
        std::strcpy(file.dosName, dosName);
        file.device = uint64_t(identity.st_dev);
        file.inode = uint64_t(identity.st_ino);
        file.used = 1;
        return;
    }
}

void forgetTemporaryFile(const char* dosName) {
    for (TemporaryFile& file : files) {
        if (!file.used || std::strcmp(file.dosName, dosName) != 0) continue;
        unwatchTemporaryFile(file.device, file.inode);
        file.used = 0;
    }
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

// The leftover watcher: a process forked twice (so it is no child of the shell, and no zombie)
// and started afresh as this binary's watcher program, that reads one record per temporary
// file from a socket. When every copy of the shell's end is closed (the shell and its
// secondary shells have ended, however), it removes the files still listed, each only while
// its path still names the very file that was listed (same device and inode), and ends.
#include "shell/leftover_watch.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

constexpr size_t PATH_ROOM = 4096;
constexpr int WATCHED_FILES = 16;   // the shell and its secondary shells together

struct Record {
    uint8_t add = 0;        // 1: watch, 0: forget
    uint8_t reserved[7] = {};
    uint64_t device = 0;    // of the file watched
    uint64_t inode = 0;
};

struct Watched {
    bool used = false;
    dev_t device = 0;
    ino_t inode = 0;
    char path[PATH_ROOM] = {};
};

int watcherSocket = -1;
bool watcherTried = false;
bool watcherProgram = false;   // this binary runs runLeftoverWatch when started by that name

// The watcher's table: static, so that a forked copy needs no allocation. Constant-initialised:
// no start-up code writes its 64 KB, which every run would otherwise hold resident.
constinit Watched watched[WATCHED_FILES];

bool stillThere(const Watched& file) {
    struct stat now;
    return lstat(file.path, &now) == 0 && now.st_dev == file.device && now.st_ino == file.inode;
}

void removeLeftovers() {
    for (Watched& file : watched)
        if (file.used && stillThere(file)) unlink(file.path);
}

// A free entry; when all are taken, those whose file is gone already are given up first.
Watched* freeEntry() {
    for (int round = 0; round < 2; ++round) {
        for (Watched& file : watched)
            if (!file.used) return &file;
        for (Watched& file : watched)
            if (!stillThere(file)) file.used = false;
    }
    return nullptr;
}

void takeRecord(const uint8_t* bytes, size_t length) {
    if (length < sizeof(Record) || length - sizeof(Record) >= PATH_ROOM) return;
    Record record;
    std::memcpy(&record, bytes, sizeof record);
    const char* path = reinterpret_cast<const char*>(bytes + sizeof record);
    size_t pathLength = length - sizeof record;
    if (record.add) {
        Watched* file = freeEntry();
        if (!file) return;   // full: that one is not watched
        std::memcpy(file->path, path, pathLength);
        file->path[pathLength] = '\0';
        file->device = dev_t(record.device);
        file->inode = ino_t(record.inode);
        file->used = true;
        return;
    }
    for (Watched& file : watched)
        if (file.used && file.device == dev_t(record.device) && file.inode == ino_t(record.inode))
            file.used = false;
}

// The grandchild: out of the shell's process group and folder, the socket as its standard
// input, then the binary started afresh as the watcher (so it holds none of the shell's
// memory); if that fails, the watcher runs in this copy. Only async-signal-safe calls: the
// shell's other threads and their locks did not come along through fork.
[[noreturn]] void becomeWatcher(int socketEnd) {
    setsid();                 // a signal to the shell's process group leaves it alone
    if (chdir("/") != 0) {}   // holds no folder of the user's
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigaction(signalNumber, &action, nullptr);   // none of the shell's handlers
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(socketEnd, 0);
    for (int fd = 1; fd < 1024; ++fd) close(fd);
    char* arguments[] = {const_cast<char*>(LEFTOVER_WATCH_NAME), nullptr};
    char* environment[] = {nullptr};
    if (watcherProgram) execve("/proc/self/exe", arguments, environment);
    _exit(runLeftoverWatch());
}

bool startWatcher() {
    watcherTried = true;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
    pid_t middle = fork();
    if (middle == 0) {
        close(ends[1]);
        // The middle process ends at once, so the watcher is adopted: no child of the shell.
        if (fork() == 0) becomeWatcher(ends[0]);
        _exit(0);
    }
    close(ends[0]);
    if (middle < 0) {
        close(ends[1]);
        return false;
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {}
    watcherSocket = ends[1];
    return true;
}

void sendRecord(const Record& record, const char* hostPath) {
    size_t length = std::strlen(hostPath);
    if (length >= PATH_ROOM) return;
    struct iovec parts[2] = {{const_cast<Record*>(&record), sizeof record},
                             {const_cast<char*>(hostPath), length}};
    struct msghdr message = {};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    while (sendmsg(watcherSocket, &message, MSG_NOSIGNAL) < 0 && errno == EINTR) {}
}

}  // namespace

void offerWatcherProgram() { watcherProgram = true; }

int runLeftoverWatch() {
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
        signal(signalNumber, SIG_IGN);
    prctl(PR_SET_NAME, LEFTOVER_WATCH_NAME);
    for (Watched& file : watched) file.used = false;   // a forked copy holds the shell's table
    static uint8_t buffer[sizeof(Record) + PATH_ROOM];
    for (;;) {
        ssize_t n = recv(0, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;   // every writer has ended
        takeRecord(buffer, size_t(n));
    }
    removeLeftovers();
    return 0;
}

void startLeftoverWatch() {
    if (watcherSocket < 0 && !watcherTried) startWatcher();
}

void watchCreatedFile(int fd, const char* hostPath) {
    if (watcherSocket < 0) return;
    struct stat file;
    if (fstat(fd, &file) != 0) return;
    Record record;
    record.add = 1;
    record.device = uint64_t(file.st_dev);
    record.inode = uint64_t(file.st_ino);
    sendRecord(record, hostPath);
}

void unwatchTemporaryFile(uint64_t device, uint64_t inode) {
    if (watcherSocket < 0) return;
    int saved = errno;
    Record record;
    record.device = device;
    record.inode = inode;
    sendRecord(record, "");
    errno = saved;
}

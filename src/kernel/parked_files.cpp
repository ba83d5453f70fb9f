// Parked host files: read-only host files kept open for a while after their last DOS handle
// closed, handed out again to the next open of the same file for reading.
//
// Why a parked file is the file a fresh open would give: the path is only matched while every
// listing on it is still the cached one (locate checks each against its directory's inode and
// modification time, and the kernel drops the listings it changes itself), so the name still
// leads to the same inode; and the inode's status change time, which moves with every change
// of mode, owner, links or extended attributes, is unchanged and was already settled before
// the file was first opened, so nothing that decides whether it may be opened has changed.
// Its content needs no check: it is read through the same inode either way.
#include "parked_files.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "handles.h"

namespace kernel {

namespace {

constexpr size_t PARKED_SLOTS = 4;

// What decides whether a fresh open would succeed and give the same file.
struct HostStatus {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    uid_t owner = 0;
    gid_t group = 0;
    int64_t changed = 0;   // status change time, nanoseconds

    bool operator==(const HostStatus&) const = default;
};

struct Origin {
    bool valid = false;
    bool haveStatus = false;   // reused: the status checked when it was handed out
    uint8_t drive = 0;
    ListingRef parent;
    std::string hostRelative;
    int64_t openedAt = 0;      // fresh opens: when, for the settle check
    HostStatus status;
};

struct Parked {
    int fd = -1;
    uint8_t drive = 0;
    ListingRef parent;
    std::string hostRelative;
    HostStatus status;
    uint64_t lastUse = 0;
};

Origin origins[SYSTEM_FILE_ENTRIES];
Parked parked[PARKED_SLOTS];
uint64_t useCounter = 0;
// The status of the file takeParkedFile handed out last, for noteReadOrigin.
int takenFd = -1;
HostStatus takenStatus;

int64_t nanoseconds(const struct timespec& t) {
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int64_t now() {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

bool statusOf(int fd, HostStatus& out) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out = HostStatus{st.st_dev, st.st_ino, st.st_mode, st.st_nlink, st.st_uid, st.st_gid,
                     nanoseconds(st.st_ctim)};
    return true;
}

void closeSlot(Parked& slot) {
    if (slot.fd >= 0) close(slot.fd);
    slot = Parked{};
}

Parked& freeSlot() {
    Parked* oldest = &parked[0];
    for (Parked& slot : parked) {
        if (slot.fd < 0) return slot;
        if (slot.lastUse < oldest->lastUse) oldest = &slot;
    }
    closeSlot(*oldest);
    return *oldest;
}

}  // namespace

void noteReadOrigin(int index, const Located& where, bool reused) {
    if (index < 0 || index >= int(SYSTEM_FILE_ENTRIES) || !where.entry || where.entry->symlink ||
        !where.parent)
        return;
    Origin& origin = origins[index];
    origin.valid = true;
    origin.drive = where.path.drive;
    origin.parent = where.parent;
    origin.hostRelative = where.hostRelative;
    origin.haveStatus = reused && systemFiles[index].hostFd == takenFd;
    origin.status = origin.haveStatus ? takenStatus : HostStatus{};
    origin.openedAt = origin.haveStatus ? 0 : now();
    takenFd = -1;
}

bool parkClosedFile(int index, int fd) {
    if (index < 0 || index >= int(SYSTEM_FILE_ENTRIES) || !origins[index].valid) return false;
    Origin origin = std::move(origins[index]);
    origins[index] = Origin{};
    if (!origin.haveStatus) {
        // A change made just before the open might not have moved the change time yet.
        if (!statusOf(fd, origin.status) ||
            origin.status.changed > origin.openedAt - TIMESTAMP_SETTLE_NANOSECONDS)
            return false;
    }
    Parked& slot = freeSlot();
    slot.fd = fd;
    slot.drive = origin.drive;
    slot.parent = std::move(origin.parent);
    slot.hostRelative = std::move(origin.hostRelative);
    slot.status = origin.status;
    slot.lastUse = ++useCounter;
    return true;
}

int takeParkedFile(const Located& where) {
    for (Parked& slot : parked) {
        if (slot.fd < 0 || slot.drive != where.path.drive || slot.hostRelative != where.hostRelative)
            continue;
        HostStatus status;
        if (slot.parent != where.parent || !statusOf(slot.fd, status) || status != slot.status) {
            closeSlot(slot);
            continue;
        }
        int fd = slot.fd;
        slot.fd = -1;
        closeSlot(slot);
        takenFd = fd;
        takenStatus = status;
        return fd;
    }
    return -1;
}

void dropParkedFiles(uint8_t drive, const std::string& directoryHost) {
    for (Parked& slot : parked)
        if (slot.fd >= 0 && slot.drive == drive && slot.parent &&
            slot.parent->hostRelative == directoryHost)
            closeSlot(slot);
}

void dropAllParkedFiles() {
    for (Parked& slot : parked) closeSlot(slot);
}

void resetParkedFiles() {
    dropAllParkedFiles();
    for (Origin& origin : origins) origin = Origin{};
    takenFd = -1;
}

}  // namespace kernel

// Parked host files: read-only host files kept open for a while after their last DOS handle
// closed, handed out again to the next open of the same file for reading, and the stamps by
// which a reader that opens a file again and again can tell that its bytes are unchanged.
//
// Why a parked file is the file a fresh open would give: the path is only matched while every
// listing on it is still the cached one (locate checks each against its directory's inode and
// modification time, and the kernel drops the listings it changes itself), so the name still
// leads to the same inode; and the inode's status change time, which moves with every write
// and every change of mode, owner, links or extended attributes, is unchanged and had already
// settled before the file was first opened, so nothing about the file has changed since. Its
// bytes are read through the same inode either way. While the folder's watch has reported no
// change (host_watch.h) and the file has one name, the status found last still stands.
#include "kernel/files/parked_files.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "kernel/files/handles.h"
#include "kernel/files/host_watch.h"

namespace kernel {

namespace {

constexpr size_t PARKED_SLOTS = 4;

struct Origin {
    bool valid = false;
    bool checked = false;      // the status below was read (or handed over by a reuse)
    bool trusted = false;      // ... and had settled before the open
    uint8_t drive = 0;
    ListingRef parent;
    std::string hostRelative;
    int64_t openedAt = 0;      // fresh opens: when, for the settle check
    FileStamp status;
    // The counts before the status was read (host_paths.h, hostStatusStands).
    uint64_t statusAtEvents = 0, statusAtChange = 0;
};

struct Parked {
    int fd = -1;
    uint8_t drive = 0;
    ListingRef parent;
    std::string hostRelative;
    FileStamp status;
    uint64_t statusAtEvents = 0, statusAtChange = 0;
    uint64_t lastUse = 0;
};

Origin origins[SYSTEM_FILE_ENTRIES];
Parked parked[PARKED_SLOTS];
uint64_t useCounter = 0;
// The status of the file takeParkedFile handed out last, for noteReadOrigin.
int takenFd = -1;
FileStamp takenStatus;
uint64_t takenStatusAtEvents = 0, takenStatusAtChange = 0;

int64_t nanoseconds(const struct timespec& t) {
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int64_t now() {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

bool statusOf(int fd, FileStamp& out) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out = FileStamp{uint64_t(st.st_dev), uint64_t(st.st_ino), uint32_t(st.st_mode),
                    uint64_t(st.st_nlink), uint32_t(st.st_uid), uint32_t(st.st_gid),
                    nanoseconds(st.st_ctim), nanoseconds(st.st_mtim), int64_t(st.st_size)};
    return true;
}

// A change time with no sub-second part most likely comes from a file system that keeps whole
// (or even two) seconds: only a change that old is sure to show the next one.
int64_t settleTime(int64_t changed) {
    return changed % 1'000'000'000 == 0 ? 2'000'000'000 : TIMESTAMP_SETTLE_NANOSECONDS;
}

// Reads the status of a freshly opened file once; it is trusted when it had settled before the
// open, so that it is also the status the file had when it was opened.
bool checkOrigin(Origin& origin, int fd) {
    if (!origin.checked) {
        origin.checked = true;
        origin.statusAtEvents = hostEventCount();
        origin.statusAtChange = hostChangeCount();
        origin.trusted = statusOf(fd, origin.status) &&
                         origin.status.changed <= origin.openedAt - settleTime(origin.status.changed);
    }
    return origin.trusted;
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
    origin = Origin{};
    origin.valid = true;
    origin.drive = where.path.drive;
    origin.parent = where.parent;
    origin.hostRelative = where.hostRelative;
    if (reused && systemFiles[index].hostFd == takenFd) {
        origin.checked = origin.trusted = true;
        origin.status = takenStatus;
        origin.statusAtEvents = takenStatusAtEvents;
        origin.statusAtChange = takenStatusAtChange;
    } else {
        origin.openedAt = now();
    }
    takenFd = -1;
}

bool parkClosedFile(int index, int fd) {
    if (index < 0 || index >= int(SYSTEM_FILE_ENTRIES) || !origins[index].valid) return false;
    Origin origin = std::move(origins[index]);
    origins[index] = Origin{};
    if (!checkOrigin(origin, fd)) return false;
    Parked& slot = freeSlot();
    slot.fd = fd;
    slot.drive = origin.drive;
    slot.parent = std::move(origin.parent);
    slot.hostRelative = std::move(origin.hostRelative);
    slot.status = origin.status;
    slot.statusAtEvents = origin.statusAtEvents;
    slot.statusAtChange = origin.statusAtChange;
    slot.lastUse = ++useCounter;
    return true;
}

bool openedFileStamp(uint16_t handle, FileStamp& stamp) {
    SystemFile* file = fileOfHandle(handle);
    if (!file || file->kind != FileKind::File) return false;
    Origin& origin = origins[file - systemFiles];
    if (!origin.valid || !checkOrigin(origin, file->hostFd)) return false;
    stamp = origin.status;
    return true;
}

int takeParkedFile(const Located& where) {
    for (Parked& slot : parked) {
        if (slot.fd < 0 || slot.drive != where.path.drive || slot.hostRelative != where.hostRelative)
            continue;
        if (slot.parent != where.parent) {
            closeSlot(slot);
            continue;
        }
        // The folder's watch sees every change to the file through its one name; a file with
        // more names may change through another.
        bool stands = slot.status.links == 1 &&
                      hostStatusStands(slot.parent->watch, slot.statusAtEvents,
                                       slot.statusAtChange);
        if (!stands) {
            uint64_t eventsNow = hostEventCount(), changesNow = hostChangeCount();
            FileStamp status;
            if (!statusOf(slot.fd, status) || status != slot.status) {
                closeSlot(slot);
                continue;
            }
            slot.statusAtEvents = eventsNow;
            slot.statusAtChange = changesNow;
        }
        int fd = slot.fd;
        takenFd = fd;
        takenStatus = slot.status;
        takenStatusAtEvents = slot.statusAtEvents;
        takenStatusAtChange = slot.statusAtChange;
        slot.fd = -1;
        closeSlot(slot);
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
    // Only the origins in use: writing the others would bring their pages into memory.
    for (Origin& origin : origins)
        if (origin.valid || origin.checked || origin.parent) origin = Origin{};
    takenFd = -1;
}

}  // namespace kernel

// Host identity behind DOS names (device and inode through links and linked folders), and
// putting a finished new file in the place of an existing one at once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "kernel/devices/devices.h"
#include "kernel/dos_errors.h"
#include "kernel/files/attributes.h"
#include "kernel/files/drives.h"
#include "kernel/files/files.h"
#include "kernel/files/host_paths.h"

namespace kernel {

namespace {

// The host object an existing DOS name reaches (links followed, never out of the drive), O_PATH.
int openIdentity(const char* path, Located& where) {
    DeviceId device;
    if (findDevice(path, device)) return -1;
    if (locate(path, false, where) != DOS_OK) return -1;
    if (!where.entry && !where.path.components.empty()) return -1;   // not there (the root is)
    Drive* d = driveAt(where.path.drive);
    if (!d || d->system || d->noDisk) return -1;
    return openBeneath(where.path.drive, where.hostRelative, O_PATH);
}

bool statOf(const char* path, struct stat& st) {
    Located where;
    int fd = openIdentity(path, where);
    if (fd < 0) return false;
    bool ok = fstat(fd, &st) == 0;
    close(fd);
    return ok;
}

}  // namespace

bool hostIdentity(const char* path, HostIdentity& identity) {
    struct stat st;
    if (!statOf(path, st)) return false;
    identity = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

uint16_t replaceFile(const char* from, const char* to) {
    Located target;
    int fd = openIdentity(to, target);
    if (fd < 0) return renameFile(from, to);   // nothing there yet: an ordinary rename
    struct stat st;
    char real[PATH_MAX];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = fstat(fd, &st) == 0 ? readlink(link.c_str(), real, sizeof real - 1) : -1;
    close(fd);
    if (length <= 0) return ERROR_ACCESS_DENIED;
    real[length] = '\0';
    if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
    EntryInfo info;
    if (entryInfo(*target.parent, *target.entry, info) && info.readOnly())
        return ERROR_ACCESS_DENIED;
    Drive* d = driveAt(target.path.drive);
    if (d->readOnly) return driveWriteProtected(target.path.drive);
    Located source;
    if (uint16_t error = locate(from, false, source)) return error;
    if (!source.entry || source.path.drive != target.path.drive) return ERROR_FILE_NOT_FOUND;
    // The new file takes the old one's host permissions and, through a symlink, the place of
    // the file the link names: the link itself stays.
    fchmodat(source.parent->fd, source.entry->hostName.c_str(), st.st_mode & 07777, 0);
    if (renameat(source.parent->fd, source.entry->hostName.c_str(), AT_FDCWD, real) != 0)
        return dosErrorFromErrno(errno, ERROR_ACCESS_DENIED);
    invalidateListing(source.path.drive, source.parentHost);
    invalidateListing(target.path.drive, target.parentHost);
    clearListingCache();   // the real file may sit in another folder of the drive
    return DOS_OK;
}

}  // namespace kernel

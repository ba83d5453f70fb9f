// DOS attributes of host entries. Read-only is the owner-write bit being clear (the mode bits,
// not an access check, so root sees the same); hidden, system and archive live in the extended
// attribute user.DOSATTRIB as text such as "0x21".
#include "kernel/files/attributes.h"

#include <sys/syscall.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/files/drives.h"
#include "kernel/files/files.h"

namespace kernel {

namespace {

// Translates between host file metadata and DOS attributes, times and sizes. entryInfo stats a
// listing entry, refreshes its cached attribute bits if the inode has changed, and lets
// infoFromStat merge them with the mode, size and modification time. The stored bits travel as
// hexadecimal text through parseStored and writeStoredAttributes, both of which mask with
// STORED_BITS. The readers and the writer share the drive's extendedAttributes flag: the first
// "not supported" answer clears it, and later calls then skip the host.
constexpr const char* ATTRIBUTE_NAME = "user.DOSATTRIB";
constexpr uint8_t STORED_BITS = ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_ARCHIVE;

// The text comes from getxattr without a terminating NUL, hence the bounded copy before strtoul. A
// length of 2 or less covers errors and a bare "0x" and yields 0. "0x21" parses to 0x21, and the
// mask drops the read-only bit, leaving 0x20.
uint8_t parseStored(const char* text, ssize_t length) {
    if (length <= 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return 0;
    char buffer[16];
    size_t n = size_t(length) < sizeof buffer - 1 ? size_t(length) : sizeof buffer - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return uint8_t(std::strtoul(buffer + 2, nullptr, 16)) & STORED_BITS;
}

bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

#ifndef SYS_getxattrat
#define SYS_getxattrat 464   // the same number on every Linux architecture
#endif

// The value buffer as getxattrat(2) takes it.
struct XattrArguments {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

// getxattr of `name` inside the directory `dirFd` without naming a path: one look-up of the
// name rather than a walk through /proc. -1 with errno ENOSYS on hosts without getxattrat.
ssize_t getAttributeAt(int dirFd, const char* name, char* value, size_t size) {
    static bool missing = false;
    // Once the host has refused the call, further entries skip it; errno is set by hand because
    // readStoredAttributesAt picks its path fallback by ENOSYS.
    if (missing) {
        errno = ENOSYS;
        return -1;
    }
    XattrArguments arguments{uint64_t(uintptr_t(value)), uint32_t(size), 0};
    long length = syscall(SYS_getxattrat, dirFd, name, 0, ATTRIBUTE_NAME, &arguments,
                          sizeof arguments);
    if (length < 0 && (errno == ENOSYS || errno == EINVAL)) missing = true;
    return length;
}

}  // namespace

void dosTimeFromHost(int64_t seconds, uint16_t& time, uint16_t& date) {
    time_t t = time_t(seconds);
    struct tm local;
    if (!localtime_r(&t, &local) || local.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    // Seven bits of year reach 2107 at most, so later times are held at that year's last second
    // instead of wrapping.
    if (local.tm_year > 207) local = tm{59, 59, 23, 31, 11, 207, 0, 0, 0, 0, nullptr};
    // 13:45:30 packs to 0x6DAF: 13 << 11, 45 << 5 and 15, as seconds are kept in units of two.
    time = uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    date = uint16_t(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

int64_t hostTimeFromDos(uint16_t time, uint16_t date) {
    struct tm local = {};
    local.tm_year = (date >> 9) + 80;
    local.tm_mon = ((date >> 5) & 15) - 1;
    local.tm_mday = date & 31;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 63;
    local.tm_sec = (time & 31) * 2;
    // -1 lets mktime work out daylight saving for that date; a fixed 0 would shift summer times by
    // an hour.
    local.tm_isdst = -1;
    return int64_t(mktime(&local));
}

EntryInfo infoFromStat(const struct stat& st, uint8_t storedAttributes) {
    EntryInfo info;
    info.attributes = storedAttributes & STORED_BITS;
    if (S_ISDIR(st.st_mode)) info.attributes |= ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR)) info.attributes |= ATTRIBUTE_READ_ONLY;
    // DOS sizes have 32 bits, so a file of 4 GiB or more shows 0xFFFFFFFF rather than its size
    // modulo 4 GiB.
    info.size = S_ISDIR(st.st_mode) ? 0
                : uint64_t(st.st_size) > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(st.st_size);
    dosTimeFromHost(st.st_mtim.tv_sec, info.time, info.date);
    return info;
}

uint8_t readStoredAttributes(uint8_t drive, const char* path) {
    Drive* d = driveAt(drive);
    if (!d || !d->extendedAttributes) return 0;
    char text[32];
    ssize_t length = getxattr(path, ATTRIBUTE_NAME, text, sizeof text);
    if (length < 0) {
        if (unsupported(errno)) d->extendedAttributes = false;
        return 0;
    }
    return parseStored(text, length);
}

uint8_t readStoredAttributesAt(uint8_t drive, int dirFd, const std::string& name) {
    Drive* d = driveAt(drive);
    if (!d || !d->extendedAttributes) return 0;
    char text[32];
    ssize_t length = getAttributeAt(dirFd, name.c_str(), text, sizeof text);
    if (length < 0 && errno == ENOSYS)
        return readStoredAttributes(drive, procPath(dirFd, name).c_str());
    if (length < 0) {
        if (unsupported(errno)) d->extendedAttributes = false;
        return 0;
    }
    return parseStored(text, length);
}

bool writeStoredAttributes(uint8_t drive, const char* path, uint8_t attributes) {
    Drive* d = driveAt(drive);
    if (!d) return false;
    attributes &= STORED_BITS;
    // Without extended attributes only the archive bit may be lost quietly.
    if (!d->extendedAttributes) return (attributes & ~ATTRIBUTE_ARCHIVE) == 0;
    char text[8];
    int length = std::snprintf(text, sizeof text, "0x%x", attributes);
    noteHostChange();
    if (setxattr(path, ATTRIBUTE_NAME, text, size_t(length), 0) == 0) return true;
    if (unsupported(errno)) d->extendedAttributes = false;
    // Any failed write follows the same rule as an unsupporting host: 0x20 alone still counts as
    // success, while 0x22 fails because the hidden bit would be lost.
    return (attributes & ~ATTRIBUTE_ARCHIVE) == 0;
}

bool entryInfo(const Listing& listing, const DirectoryEntry& entry, EntryInfo& info) {
    struct stat st;
    if (fstatat(listing.fd, entry.hostName.c_str(), &st, 0) != 0) return false;
    int64_t ctime = int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    // Changing an extended attribute moves the inode's ctime, so an equal ctime means the cached
    // bits still hold and the second system call can be saved.
    if (entry.attributeCtime != ctime) {
        entry.storedAttributes = readStoredAttributesAt(listing.drive, listing.fd, entry.hostName);
        entry.attributeCtime = ctime;
    }
    info = infoFromStat(st, entry.storedAttributes);
    return true;
}

}  // namespace kernel

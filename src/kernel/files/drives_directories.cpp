// Directory services (39h-3Bh) and free space (36h). Directory paths are limited to 63
// characters below the root, as 47h's 64-byte answer requires.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kernel/devices/devices.h"
#include "kernel/dos_errors.h"
#include "kernel/files/drives.h"
#include "kernel/files/files.h"
#include "kernel/files/host_paths.h"

namespace kernel {

namespace {

// The directory as 47h gives it ("DIR\SUB"), or false when it is too long.
bool directoryText(const DosPath& path, char* out) {
    char full[MAX_DOS_PATH];
    if (!formatDosPath(path, full)) return false;
    // The offset 3 skips the drive letter, colon and backslash. The root therefore gives an empty
    // text, which is also how a fresh Drive records its current directory.
    size_t length = std::strlen(full + 3);
    // 63 characters still fit with their NUL; 64 do not.
    if (length >= MAX_DIRECTORY_PATH) return false;
    std::memcpy(out, full + 3, length + 1);
    return true;
}

uint16_t parseForDirectory(const char* path, DosPath& out) {
    uint16_t error = parseDosPath(path, false, out);
    // A malformed name is reported as a missing path, because for these services every component
    // names a directory.
    return error == ERROR_FILE_NOT_FOUND ? uint16_t(ERROR_PATH_NOT_FOUND) : error;
}

}  // namespace

uint16_t makeDirectory(const char* path) {
    DeviceId device;
    if (findDevice(path, device)) return ERROR_ACCESS_DENIED;
    DosPath parsed;
    if (uint16_t error = parseForDirectory(path, parsed)) return error;
    uint8_t drive = parsed.drive;
    // The pointer is used without a null test, which relies on parseDosPath succeeding for mounted
    // drives alone.
    Drive* d = driveAt(drive);
    if (d->noDisk) return driveNotReady(drive);
    if (d->system) return driveWriteProtected(drive);
    char text[MAX_DIRECTORY_PATH];
    // The text itself is not used; the call enforces the length limit, so that no directory is
    // made that changeDirectory would then refuse. It has to come before locateParsed, which is
    // given `parsed` by move.
    if (!directoryText(parsed, text)) return ERROR_PATH_NOT_FOUND;
    Located where;
    if (uint16_t error = locateParsed(std::move(parsed), where)) return error;
    if (where.path.components.empty() || where.entry) return ERROR_ACCESS_DENIED;
    // Tested after the look-up, so an existing name on a protected drive is denied without raising
    // the critical error.
    if (d->readOnly) return driveWriteProtected(drive);
    std::string name = newHostName(where.path);
    if (mkdirat(where.parent->fd, name.c_str(), 0777) != 0)
        return errno == EEXIST ? uint16_t(ERROR_ACCESS_DENIED) : dosErrorFromErrno(errno, ERROR_PATH_NOT_FOUND);
    // Without this a cached listing of the parent would go on lacking the new directory.
    invalidateListing(drive, where.parentHost);
    return DOS_OK;
}

uint16_t removeDirectory(const char* path) {
    DosPath parsed;
    if (uint16_t error = parseForDirectory(path, parsed)) return error;
    uint8_t drive = parsed.drive;
    Drive* d = driveAt(drive);
    if (d->noDisk) return driveNotReady(drive);
    if (d->system) return parsed.components.empty() ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
    char text[MAX_DIRECTORY_PATH] = {};
    // Taken before `parsed` is moved away. A path too long to fit cannot be the current directory,
    // so a false result just skips that comparison.
    bool fits = directoryText(parsed, text);
    Located where;
    if (uint16_t error = locateParsed(std::move(parsed), where)) return error;
    if (where.path.components.empty()) return ERROR_ACCESS_DENIED;
    if (!where.entry || !where.entry->directory) return ERROR_PATH_NOT_FOUND;
    if (fits && std::strcmp(text, d->currentDirectory) == 0) return ERROR_CURRENT_DIRECTORY;
    // The entry looks like a directory but is a link on the host, which AT_REMOVEDIR would not
    // remove.
    if (where.entry->symlink) return ERROR_ACCESS_DENIED;
    if (d->readOnly) return driveWriteProtected(drive);
    if (unlinkat(where.parent->fd, where.entry->hostName.c_str(), AT_REMOVEDIR) != 0)
        return errno == ENOTEMPTY || errno == EEXIST
                   ? uint16_t(ERROR_ACCESS_DENIED)
                   : dosErrorFromErrno(errno, ERROR_PATH_NOT_FOUND);
    invalidateListing(drive, where.parentHost);
    // The removed directory may have a cached listing of its own, which would otherwise outlive
    // it.
    invalidateListing(drive, where.hostRelative);
    return DOS_OK;
}

uint16_t changeDirectory(const char* path) {
    DosPath parsed;
    if (uint16_t error = parseForDirectory(path, parsed)) return error;
    uint8_t drive = parsed.drive;
    Drive* d = driveAt(drive);
    if (d->noDisk) return driveNotReady(drive);
    char text[MAX_DIRECTORY_PATH];
    if (!directoryText(parsed, text)) return ERROR_PATH_NOT_FOUND;
    if (d->system) {
        // The system drive is flat, so its root is the one directory that can be selected.
        if (!parsed.components.empty()) return ERROR_PATH_NOT_FOUND;
    } else if (!parsed.components.empty()) {
        Located where;
        if (uint16_t error = locateParsed(std::move(parsed), where)) return error;
        if (!where.entry || !where.entry->directory) return ERROR_PATH_NOT_FOUND;
    }
    // Reached after all checks, so a failed change keeps the old directory. The directory belongs
    // to the drive named in the path; the current drive is not switched.
    std::strcpy(d->currentDirectory, text);
    return DOS_OK;
}

uint16_t getFreeSpace(uint8_t drive, uint16_t& sectorsPerCluster, uint16_t& freeClusters,
                      uint16_t& bytesPerSector, uint16_t& totalClusters) {
    uint8_t index = driveIndexFromNumber(drive);
    Drive* d = driveAt(index);
    if (!d) return ERROR_INVALID_DRIVE;
    if (d->noDisk) return driveNotReady(index);
    constexpr uint64_t SECTOR = 512, MAX_CLUSTERS = 0xFFFF, MAX_SECTORS_PER_CLUSTER = 64;
    uint64_t total = 0, available = 0;
    if (d->system) {
        // The total is the sum of the built-in files' sizes, and `available` stays 0: nothing can
        // be written there.
        for (const SystemDriveFile& f : systemDriveFiles()) total += f.size;
    } else {
        struct statvfs vfs;
        if (fstatvfs(d->rootFd, &vfs) != 0) return dosErrorFromErrno(errno);
        total = uint64_t(vfs.f_blocks) * vfs.f_frsize;
        // f_bavail leaves out the blocks reserved for root, so the answer is what an ordinary
        // process can use.
        available = uint64_t(vfs.f_bavail) * vfs.f_frsize;
    }
    // Scaled into 16-bit cluster numbers as a large FAT16 disk would report it.
    uint64_t perCluster = 1;
    // The cluster size doubles until the count fits. For 1 GiB, 32 sectors give 65536 clusters,
    // one too many, so it ends at 64 sectors and 32768 clusters.
    while (perCluster < MAX_SECTORS_PER_CLUSTER && total / (perCluster * SECTOR) > MAX_CLUSTERS)
        perCluster *= 2;
    uint64_t clusterBytes = perCluster * SECTOR;
    uint64_t clusters = total / clusterBytes;
    // A very small or empty total still reports one cluster, so callers that divide by the total
    // do not meet zero.
    if (clusters == 0) clusters = 1;
    // At 64 sectors a cluster holds 32768 bytes, so larger disks are shown as 65535 clusters, just
    // under 2 GiB. The free count is capped the same way and cannot exceed the total.
    if (clusters > MAX_CLUSTERS) clusters = MAX_CLUSTERS;
    uint64_t freeCount = available / clusterBytes;
    if (freeCount > clusters) freeCount = clusters;
    sectorsPerCluster = uint16_t(perCluster);
    bytesPerSector = uint16_t(SECTOR);
    totalClusters = uint16_t(clusters);
    freeClusters = uint16_t(freeCount);
    return DOS_OK;
}

}  // namespace kernel

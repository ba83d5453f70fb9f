// The file services on DOS names: open (3Dh), create (3Ch, 5Bh, 5Ah), extended open (6Ch),
// delete (41h), rename (56h), attributes (4300h/4301h), file time (57h), canonical names (60h)
// and the host path behind a DOS name. Read-only files are refused for writing by the kernel
// itself, whatever the host would allow.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/ascii.h"
#include "kernel/clock/clock.h"
#include "kernel/devices/devices.h"
#include "kernel/dos_errors.h"
#include "kernel/files/attributes.h"
#include "kernel/files/drives.h"
#include "kernel/files/files.h"
#include "kernel/files/host_paths.h"
#include "kernel/files/parked_files.h"

namespace kernel {

namespace {

// Carries out the DOS file services on names and handles. A call first looks for a device name,
// then parses the path, answers for drives without a disk and for the system drive, and locates
// the entry on the host. Opening and creating end in bindFile, which puts the host descriptor into
// the system file table and returns a DOS handle. Changes to a folder must be followed by
// invalidateListing, because later look-ups work from cached listings. The order of the checks
// decides which DOS error a program sees and whether the critical-error handler runs.
constexpr uint8_t SETTABLE_BITS =
    ATTRIBUTE_READ_ONLY | ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_ARCHIVE;

std::string joinHost(const std::string& directory, const std::string& name) {
    // An empty directory is the drive's root; joining it with a slash would make the host path
    // absolute.
    return directory.empty() ? name : directory + "/" + name;
}

// Reads errno, so it belongs directly after the failing host call.
uint16_t hostError(uint16_t notFound = ERROR_FILE_NOT_FOUND) {
    return dosErrorFromErrno(errno, notFound);
}

// Puts an open host file into the system file table and gives it a handle; the host file is
// closed when that fails (bindHandle releases the entry, and with it the host file).
uint16_t bindFile(int fd, uint8_t drive, uint8_t mode, const ShortName& name, uint16_t& handle) {
    // From here the descriptor belongs to this function: callers must not close it after a
    // failure.
    int index = allocateSystemFile();
    if (index < 0) {
        close(fd);
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    SystemFile& file = systemFiles[index];
    file.kind = FileKind::File;
    file.hostFd = fd;
    file.openMode = mode;
    file.drive = drive;
    file.deviceInfo = uint16_t((drive & FILE_INFO_DRIVE_MASK) | FILE_INFO_NOT_WRITTEN);
    // Copied into the entry so that handle-based calls such as setFileTime can refuse a change
    // without looking the drive up again.
    file.readOnlyDrive = driveAt(drive)->readOnly;
    formatShortName(name, file.name);
    return bindHandle(index, handle);
}

// Needs both the parent listing and the entry to be set. An entry that can no longer be read
// counts as writable, which leaves the error to the host call that follows.
bool isReadOnly(const Located& where) {
    EntryInfo info;
    return entryInfo(*where.parent, *where.entry, info) && info.readOnly();
}

// Applies DOS attributes to an open host file: the read-only bit as the mode, the rest stored.
bool applyAttributes(uint8_t drive, int fd, uint8_t attributes) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears the write bit for everyone, while clearing it gives write
    // permission back to the owner alone: 0664 becomes 0444 and then 0644.
    mode_t wanted = (attributes & ATTRIBUTE_READ_ONLY) ? mode & ~mode_t(0222) : mode | S_IWUSR;
    // The change goes through the /proc path because setAttributes passes an O_PATH descriptor,
    // which fchmod refuses. The mode is left alone when it is already right.
    if (wanted != mode && chmod(procPath(fd, "").c_str(), wanted) != 0) return false;
    return writeStoredAttributes(drive, procPath(fd, "").c_str(), attributes);
}

uint16_t openLocated(const Located& where, uint8_t mode, uint16_t& handle) {
    uint8_t drive = where.path.drive;
    Drive* d = driveAt(drive);
    if (where.path.components.empty()) return ERROR_ACCESS_DENIED;
    if (where.path.trailingSlash) return ERROR_PATH_NOT_FOUND;
    if (!where.entry) return ERROR_FILE_NOT_FOUND;
    if (where.entry->directory) return ERROR_ACCESS_DENIED;
    uint8_t access = mode & OPEN_ACCESS_MASK;
    // Checked here because the host would let root write in spite of the missing write bit.
    if (access != 0 && isReadOnly(where)) return ERROR_ACCESS_DENIED;
    // On a write-protected drive an open for writing still succeeds, with a host descriptor that
    // can only read; bindFile records the protection in the entry.
    int flags = d->readOnly || access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    // Files opened for reading come back from the parked ones when nothing has changed.
    bool parkable = access == 0 && !where.entry->symlink;
    int fd = parkable ? takeParkedFile(where) : -1;
    bool reused = fd >= 0;
    if (!reused) fd = openBeneath(drive, where.hostRelative, flags);
    if (fd < 0) return hostError();
    uint16_t error = bindFile(fd, drive, mode, where.entry->shortName, handle);
    if (error != DOS_OK || !parkable) return error;
    SystemFile* file = fileOfHandle(handle);
    // A reused descriptor may still stand where its last reader stopped, while a newly opened DOS
    // file starts at offset 0.
    file->rewindPending = reused;
    noteReadOrigin(int(file - systemFiles), where, reused);
    return DOS_OK;
}

// A created (or truncated) file is dated by the DOS clock when it closes, written or not.
uint16_t stampedOnClose(uint16_t error, const uint16_t& handle) {
    // `handle` is a reference because callers fill it through bindFile in the same argument list;
    // a copy could be taken before bindFile has run.
    if (error == DOS_OK) fileOfHandle(handle)->stampOnClose = true;
    return error;
}

// The short name a just-created entry is shown under: a long name has its alias by now.
ShortName createdName(const Located& where) {
    if (where.path.longFinal.empty()) return where.path.components.back();
    // The alias is found in the listing, so for a new file the parent must have been invalidated
    // first; a stale listing would not hold it. If the look-up fails, the parsed component serves
    // as the name.
    ListingRef listing = listingOf(where.path.drive, where.parentHost);
    const DirectoryEntry* entry = listing ? listing->findHostName(where.path.longFinal) : nullptr;
    return entry ? entry->shortName : where.path.components.back();
}

// Null means that nobody watches, and createLocated then uses a plain exclusive create.
CreationWitness creationWitness = nullptr;

// A new file for the witness: made unnamed in its folder, shown to the witness, then linked
// under its name (failing, as an exclusive create does, when the name is taken meanwhile).
// A host without unnamed files gets an ordinary exclusive create, witnessed right after.
int createWitnessed(uint8_t drive, const Located& where, const std::string& hostRelative) {
    std::string hostPath = driveAt(drive)->hostRoot + "/" + hostRelative;
    int folder = openBeneath(drive, where.parentHost, O_RDONLY | O_DIRECTORY);
    int fd = folder < 0 ? -1 : openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    // Covers both a folder that could not be opened and a host that refuses O_TMPFILE; either way
    // the exclusive create decides the outcome and sets errno.
    if (fd < 0) {
        if (folder >= 0) close(folder);
        fd = openBeneath(drive, hostRelative, O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) creationWitness(fd, hostPath.c_str());
        return fd;
    }
    // At this point the file has no name yet, so the witness must work with the descriptor; the
    // path says where the file is about to appear.
    creationWitness(fd, hostPath.c_str());
    std::string unnamed = procPath(fd, "");
    // AT_SYMLINK_FOLLOW makes linkat link the open file behind the /proc entry rather than the
    // /proc link itself. linkat does not replace an existing name but fails with EEXIST.
    int linked = linkat(AT_FDCWD, unnamed.c_str(), folder, newHostName(where.path).c_str(),
                        AT_SYMLINK_FOLLOW);
    // Saved because close may change errno, and the caller tells a taken name from other failures
    // by it.
    int error = errno;
    close(folder);
    if (linked != 0) {
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Creates the final component of `where`, or truncates it when it exists; the handle is opened
// with `mode`. New files get the archive bit.
uint16_t createLocated(const Located& where, uint16_t attributes, uint8_t mode, uint16_t& handle) {
    uint8_t drive = where.path.drive;
    if (attributes & (ATTRIBUTE_VOLUME | ATTRIBUTE_DIRECTORY)) return ERROR_ACCESS_DENIED;
    if (where.path.components.empty() || where.path.trailingSlash) return ERROR_PATH_NOT_FOUND;
    if (where.entry && where.entry->directory) return ERROR_ACCESS_DENIED;
    // Comes before the test for a protected drive, so a read-only file is denied without calling
    // the critical-error handler.
    if (where.entry && isReadOnly(where)) return ERROR_ACCESS_DENIED;
    if (driveAt(drive)->readOnly) return driveWriteProtected(drive);
    uint8_t access = mode & OPEN_ACCESS_MASK;
    int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    int fd;
    if (where.entry) {
        // Truncating needs write access on the host, even if the program asked for a handle that
        // only reads.
        fd = openBeneath(drive, where.hostRelative, O_RDWR | O_TRUNC);
        if (fd < 0) return hostError();
        if (access != 2) {
            // Truncated through a read/write descriptor; the handle gets the access asked for.
            int narrowed = openBeneath(drive, where.hostRelative, flags);
            close(fd);
            if (narrowed < 0) return hostError();
            fd = narrowed;
        }
    } else {
        std::string hostRelative =
            joinHost(where.parentHost, newHostName(where.path));
        fd = creationWitness ? createWitnessed(drive, where, hostRelative)
                             : openBeneath(drive, hostRelative, O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd < 0) return errno == EEXIST ? uint16_t(ERROR_ACCESS_DENIED) : hostError(ERROR_PATH_NOT_FOUND);
        // Must come before createdName, which reads the new entry's alias from a fresh listing.
        invalidateListing(drive, where.parentHost);
        if (access != 2) {
            // Opened before the attributes are applied: a read-only attribute clears the host's
            // write bits, and a write-only open would then be refused to an ordinary user.
            int narrowed = openBeneath(drive, hostRelative, flags);
            // If the second open fails, the file exists all the same, so the code falls through
            // and binds the read/write descriptor instead of reporting an error.
            if (narrowed >= 0) {
                applyAttributes(drive, fd, uint8_t(attributes | ATTRIBUTE_ARCHIVE));
                close(fd);
                return stampedOnClose(
                    bindFile(narrowed, drive, mode, createdName(where), handle), handle);
            }
        }
    }
    // Creating with 0x01 applies 0x21: the mode loses its write bits and the stored text becomes
    // "0x20". The descriptor was opened earlier, so the handle can still write to its read-only
    // file. The result is ignored, and a host that cannot keep the bits does not make the creation
    // fail.
    applyAttributes(drive, fd, uint8_t((attributes & SETTABLE_BITS) | ATTRIBUTE_ARCHIVE));
    return stampedOnClose(bindFile(fd, drive, mode, createdName(where), handle), handle);
}

// Parses a name for a service that writes; the system drive answers write protection.
uint16_t locateForChange(const char* path, Located& out) {
    DosPath parsed;
    uint16_t error = parseDosPath(path, false, parsed);
    if (error == ERROR_FILE_NOT_FOUND) error = ERROR_PATH_NOT_FOUND;   // an ill-formed name
    if (error) return error;
    // A drive without a disk is not answered here but goes on to locateParsed.
    if (driveAt(parsed.drive)->system && !driveAt(parsed.drive)->noDisk)
        return driveWriteProtected(parsed.drive);
    return locateParsed(std::move(parsed), out);
}

uint16_t openSystemFile(const DosPath& path, uint8_t mode, uint16_t& handle) {
    if (path.components.empty()) return ERROR_ACCESS_DENIED;
    // The system drive has no subdirectories, so a longer path fails on its directory part rather
    // than on the file.
    if (path.components.size() > 1) return ERROR_PATH_NOT_FOUND;
    const SystemDriveFile* file = findSystemDriveFile(path.components[0]);
    if (!file) return ERROR_FILE_NOT_FOUND;
    const std::string& hostPath = systemFileHostPath(*file);
    if (hostPath.empty()) return ERROR_FILE_NOT_FOUND;
    // The host file is opened for reading whatever `mode` asks; the mode is still recorded in the
    // entry, next to the drive's protection.
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return hostError();
    return bindFile(fd, path.drive, mode, file->name, handle);
}

uint16_t createCommon(const char* path, uint16_t attributes, bool exclusive, uint16_t& handle) {
    DeviceId device;
    // A device name is opened for reading and writing even when `exclusive` is set, as a device
    // can neither be created nor already exist as a file.
    if (findDevice(path, device)) return openDevice(device, 2, handle);
    Located where;
    if (uint16_t error = locateForChange(path, where)) return error;
    // This code is what createTemporaryFile waits for to try another name, so it must stay
    // distinct from the access-denied answers of createLocated.
    if (exclusive && where.entry) return ERROR_FILE_EXISTS;
    return createLocated(where, attributes, 2, handle);
}

}  // namespace

uint16_t openFile(const char* path, uint8_t mode, uint16_t& handle) {
    DeviceId device;
    // Devices come first, so their names are recognised before the path is parsed or any drive is
    // touched.
    if (findDevice(path, device)) return openDevice(device, mode, handle);
    // Access values are 0 for reading, 1 for writing and 2 for both; 3 has no meaning.
    if ((mode & OPEN_ACCESS_MASK) == 3) return ERROR_INVALID_ACCESS;
    DosPath parsed;
    if (uint16_t error = parseDosPath(path, false, parsed)) return error;
    Drive* d = driveAt(parsed.drive);
    if (d->noDisk) return driveNotReady(parsed.drive);
    if (d->system) return openSystemFile(parsed, mode, handle);
    Located where;
    if (uint16_t error = locateParsed(std::move(parsed), where)) return error;
    return openLocated(where, mode, handle);
}

uint16_t createFile(const char* path, uint16_t attributes, uint16_t& handle) {
    return createCommon(path, attributes, false, handle);
}

uint16_t createNewFile(const char* path, uint16_t attributes, uint16_t& handle) {
    return createCommon(path, attributes, true, handle);
}

// `path` is both input and output: the folder comes in and the full name goes out. The buffer
// needs room for a possible backslash, eight digits and the NUL, ten bytes beyond the text given.
// An empty path gets no backslash, which would otherwise turn the current directory into the root.
uint16_t createTemporaryFile(char* path, uint16_t attributes, uint16_t& handle) {
    static uint32_t counter = 0;
    size_t length = std::strlen(path);
    if (length > 0 && path[length - 1] != '\\' && path[length - 1] != '/' &&
        path[length - 1] != ':')
        path[length++] = '\\';
    // The start depends on the clock so that separate runs do not begin with the same names.
    if (counter == 0) counter = uint32_t(time(nullptr)) * 2654435761u;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The multiplier is odd, so different counter values give different 32-bit results, and a
        // name does not repeat until the counter has gone all the way round.
        std::snprintf(path + length, 9, "%08X", ++counter * 2654435761u);
        uint16_t error = createNewFile(path, attributes, handle);
        if (error != ERROR_FILE_EXISTS) {
            // On failure the generated name is cut off again, leaving the folder with its
            // separator.
            if (error != DOS_OK) path[length] = 0;
            return error;
        }
    }
    path[length] = 0;
    return ERROR_CANNOT_MAKE;
}

uint16_t extendedOpen(const char* path, uint8_t mode, uint16_t attributes, uint8_t action,
                      uint16_t& handle, uint16_t& result) {
    // The low four bits say what to do with an existing file (0 fail, 1 open, 2 truncate) and the
    // high four what to do with a missing one (0 fail, 1 create). 0x12 therefore replaces or
    // creates, and 0x01 opens existing files alone.
    uint8_t ifExists = action & 0x0F, ifMissing = action >> 4;
    if (ifExists > 2 || ifMissing > 1 || action == 0) return ERROR_INVALID_FUNCTION;
    if ((mode & OPEN_ACCESS_MASK) == 3) return ERROR_INVALID_ACCESS;
    DeviceId device;
    if (findDevice(path, device)) {
        uint16_t error = openDevice(device, mode, handle);
        // `result` tells what happened: 1 opened, 2 created, 3 replaced. It is left untouched on
        // failure.
        if (error == DOS_OK) result = 1;
        return error;
    }
    DosPath parsed;
    if (uint16_t error = parseDosPath(path, false, parsed)) return error;
    Drive* d = driveAt(parsed.drive);
    if (d->noDisk) return driveNotReady(parsed.drive);
    if (d->system) {
        bool exists = parsed.components.size() == 1 && findSystemDriveFile(parsed.components[0]);
        if (exists && ifExists == 0) return ERROR_FILE_EXISTS;
        if (exists && ifExists == 1) {
            uint16_t error = openSystemFile(parsed, mode, handle);
            if (error == DOS_OK) result = 1;
            return error;
        }
        if (!exists && ifMissing == 0) return ERROR_FILE_NOT_FOUND;
        // What remains would have to write: truncating a built-in file or creating a new one.
        return driveWriteProtected(parsed.drive);
    }
    Located where;
    if (uint16_t error = locateParsed(std::move(parsed), where)) return error;
    uint16_t error;
    if (where.entry) {
        if (ifExists == 0) return ERROR_FILE_EXISTS;
        error = ifExists == 1 ? openLocated(where, mode, handle)
                              : createLocated(where, attributes, mode, handle);
        // Whether the file was opened or replaced follows from the request, since an existing
        // entry leaves no other way to succeed.
        if (error == DOS_OK) result = ifExists == 1 ? 1 : 3;
    } else {
        if (ifMissing == 0) return ERROR_FILE_NOT_FOUND;
        error = createLocated(where, attributes, mode, handle);
        if (error == DOS_OK) result = 2;
    }
    return error;
}

uint16_t deleteFile(const char* path) {
    DeviceId device;
    if (findDevice(path, device)) return ERROR_ACCESS_DENIED;
    DosPath parsed;
    if (uint16_t error = parseDosPath(path, false, parsed)) return error;
    Drive* d = driveAt(parsed.drive);
    if (d->noDisk) return driveNotReady(parsed.drive);
    if (d->system) {
        bool exists = parsed.components.size() == 1 && findSystemDriveFile(parsed.components[0]);
        // A missing file is reported plainly; the critical error is raised just for a file that is
        // really there.
        return exists ? driveWriteProtected(parsed.drive) : uint16_t(ERROR_FILE_NOT_FOUND);
    }
    Located where;
    if (uint16_t error = locateParsed(std::move(parsed), where)) return error;
    if (where.path.components.empty() || where.path.trailingSlash) return ERROR_PATH_NOT_FOUND;
    if (!where.entry) return ERROR_FILE_NOT_FOUND;
    if (where.entry->directory) return ERROR_ACCESS_DENIED;
    // Host deletion depends on the permissions of the folder, not of the file, so without this
    // test a read-only file would be removed.
    if (isReadOnly(where)) return ERROR_ACCESS_DENIED;
    if (d->readOnly) return driveWriteProtected(where.path.drive);
    // For a symbolic link this removes the link and leaves its target in place.
    if (unlinkat(where.parent->fd, where.entry->hostName.c_str(), 0) != 0) return hostError();
    invalidateListing(where.path.drive, where.parentHost);
    return DOS_OK;
}

uint16_t renameFile(const char* from, const char* to) {
    DeviceId device;
    if (findDevice(from, device) || findDevice(to, device)) return ERROR_ACCESS_DENIED;
    DosPath source, target;
    if (uint16_t error = parseDosPath(from, false, source)) return error;
    if (uint16_t error = parseDosPath(to, false, target))
        return error == ERROR_FILE_NOT_FOUND ? uint16_t(ERROR_PATH_NOT_FOUND) : error;
    // Letters are compared, not folders: a substituted drive and its source count as different
    // devices even where they show the same files.
    if (source.drive != target.drive) return ERROR_NOT_SAME_DEVICE;
    uint8_t drive = source.drive;
    Drive* d = driveAt(drive);
    if (d->noDisk) return driveNotReady(drive);
    if (d->system) return driveWriteProtected(drive);
    Located a, b;
    if (uint16_t error = locateParsed(std::move(source), a)) return error;
    if (a.path.components.empty()) return ERROR_ACCESS_DENIED;
    if (!a.entry || a.path.trailingSlash) return ERROR_FILE_NOT_FOUND;
    if (uint16_t error = locateParsed(std::move(target), b)) return error;
    if (b.path.components.empty() || b.path.trailingSlash) return ERROR_PATH_NOT_FOUND;
    if (b.entry) return ERROR_ACCESS_DENIED;
    // Applies to directories as well, whose owner-write bit is read in the same way.
    if (isReadOnly(a)) return ERROR_ACCESS_DENIED;
    // A directory can be renamed where it stands but not moved elsewhere.
    if (a.entry->directory && a.parentHost != b.parentHost) return ERROR_ACCESS_DENIED;
    if (d->readOnly) return driveWriteProtected(drive);
    std::string newName = newHostName(b.path);
    // RENAME_NOREPLACE makes the host itself refuse a target that appeared after the look-up; a
    // plain rename would silently replace it.
    long r = syscall(SYS_renameat2, a.parent->fd, a.entry->hostName.c_str(), b.parent->fd,
                     newName.c_str(), RENAME_NOREPLACE);
    if (r != 0 && errno == EINVAL) {
        // File systems without RENAME_NOREPLACE: the target was just seen not to exist.
        r = renameat(a.parent->fd, a.entry->hostName.c_str(), b.parent->fd, newName.c_str());
    }
    if (r != 0) return errno == EEXIST ? uint16_t(ERROR_ACCESS_DENIED) : hostError();
    invalidateListing(drive, a.parentHost);
    // Both folders are refreshed, since a file may move from one directory to another.
    invalidateListing(drive, b.parentHost);
    return DOS_OK;
}

uint16_t getAttributes(const char* path, uint16_t& attributes) {
    DeviceId device;
    if (findDevice(path, device)) {
        attributes = 0;
        return DOS_OK;
    }
    DosPath parsed;
    if (uint16_t error = parseDosPath(path, false, parsed)) return error;
    Drive* d = driveAt(parsed.drive);
    if (d->noDisk) return driveNotReady(parsed.drive);
    // The root has no entry in a parent listing, so there is nothing to take attributes from.
    if (parsed.components.empty() || parsed.trailingSlash) return ERROR_PATH_NOT_FOUND;
    if (d->system) {
        if (parsed.components.size() > 1) return ERROR_PATH_NOT_FOUND;
        if (!findSystemDriveFile(parsed.components[0])) return ERROR_FILE_NOT_FOUND;
        attributes = SYSTEM_FILE_ATTRIBUTES;
        return DOS_OK;
    }
    Located where;
    if (uint16_t error = locateParsed(std::move(parsed), where)) return error;
    EntryInfo info;
    if (!where.entry || !entryInfo(*where.parent, *where.entry, info)) return ERROR_FILE_NOT_FOUND;
    attributes = info.attributes;
    return DOS_OK;
}

uint16_t setAttributes(const char* path, uint16_t attributes) {
    DeviceId device;
    if (findDevice(path, device)) return ERROR_ACCESS_DENIED;
    Located where;
    if (uint16_t error = locateForChange(path, where)) return error;
    if (where.path.components.empty() || where.path.trailingSlash) return ERROR_PATH_NOT_FOUND;
    if (!where.entry) return ERROR_FILE_NOT_FOUND;
    // The directory bit is accepted for a directory so that a value from getAttributes can be
    // written back, but it is masked out before anything is applied. On a plain file it is an
    // error.
    uint16_t allowed = SETTABLE_BITS | (where.entry->directory ? ATTRIBUTE_DIRECTORY : 0);
    if (attributes & ~allowed) return ERROR_ACCESS_DENIED;
    uint8_t drive = where.path.drive;
    if (driveAt(drive)->readOnly) return driveWriteProtected(drive);
    // O_PATH needs no permission on the file itself, so attributes can also be changed on files
    // the process may not read.
    int fd = openBeneath(drive, where.hostRelative, O_PATH);
    if (fd < 0) return hostError();
    bool ok = applyAttributes(drive, fd, uint8_t(attributes & SETTABLE_BITS));
    close(fd);
    return ok ? DOS_OK : ERROR_ACCESS_DENIED;
}

uint16_t getFileTime(uint16_t handle, uint16_t& time, uint16_t& date) {
    SystemFile* file = fileOfHandle(handle);
    if (!file) return ERROR_INVALID_HANDLE;
    // A file written through this entry takes the DOS clock's time when it closes; until
    // then that is its time too.
    if (file->kind == FileKind::File && file->timeFixed) {
        time = file->fixedTime;
        date = file->fixedDate;
        return DOS_OK;
    }
    if (file->kind != FileKind::File || file->stampOnClose) {
        // Devices have no stored time, and a file waiting for its close stamp would get the DOS
        // clock's time, so both answer with the present moment.
        DosDateTime now = currentDateTime();
        time = uint16_t((now.hour << 11) | (now.minute << 5) | (now.second / 2));
        date = uint16_t(((now.year - 1980) << 9) | (now.month << 5) | now.day);
        return DOS_OK;
    }
    if (file->drive == SYSTEM_DRIVE) {
        time = SYSTEM_FILE_TIME;
        date = SYSTEM_FILE_DATE;
        return DOS_OK;
    }
    struct stat st;
    if (fstat(file->hostFd, &st) != 0) return hostError();
    dosTimeFromHost(st.st_mtim.tv_sec, time, date);
    return DOS_OK;
}

uint16_t setFileTime(uint16_t handle, uint16_t time, uint16_t date) {
    SystemFile* file = fileOfHandle(handle);
    if (!file) return ERROR_INVALID_HANDLE;
    // Setting the time of a device succeeds without effect.
    if (file->kind != FileKind::File) return DOS_OK;
    if (file->readOnlyDrive) return driveWriteProtected(file->drive);
    struct timespec times[2];
    // The access time is left as it is; only the modification time is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(hostTimeFromDos(time, date));
    times[1].tv_nsec = 0;
    noteHostChange();
    if (futimens(file->hostFd, times) != 0) return hostError();
    // The values are remembered because later writes through this handle would move the host's
    // modification time away from them.
    file->timeFixed = true;
    file->fixedTime = time;
    file->fixedDate = date;
    return DOS_OK;
}

uint16_t canonicalName(const char* path, char* result) {
    DeviceId device;
    if (findDevice(path, device)) {
        const char* name = path;
        // Leaves `name` just behind the last separator, so any drive or directory in front of a
        // device name is dropped.
        for (const char* p = path; *p; ++p)
            if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
        size_t length = 0;
        result[length++] = char('A' + getCurrentDrive());
        result[length++] = ':';
        // Device names are answered with a forward slash: "D:\DIR\con.txt" gives "C:/CON" when C:
        // is current, whatever drive the path named.
        result[length++] = '/';
        for (size_t i = 0; name[i] && name[i] != '.' && i < 8; ++i)
            result[length++] = asciiUpper(name[i]);
        result[length] = 0;
        return DOS_OK;
    }
    DosPath parsed;
    if (uint16_t error = parseDosPath(path, true, parsed)) return error;
    // Wildcards are allowed in the last component alone; in a directory part they make the path
    // invalid.
    for (size_t i = 0; i + 1 < parsed.components.size(); ++i)
        if (hasWildcards(parsed.components[i])) return ERROR_PATH_NOT_FOUND;
    return formatDosPath(parsed, result) ? DOS_OK : ERROR_PATH_NOT_FOUND;
}

namespace {

bool hostIdentity(const char* path, dev_t& device, ino_t& inode) {
    DosPath parsed;
    if (parseDosPath(path, false, parsed) != DOS_OK) return false;
    Drive* d = driveAt(parsed.drive);
    // A missing disk answers false here, before the look-up, so a mere comparison does not raise
    // the critical error.
    if (!d || d->noDisk || d->system) return false;
    Located where;
    if (locateParsed(std::move(parsed), where) != DOS_OK) return false;
    struct stat st;
    if (where.path.components.empty()) {
        // The root has no entry to look up, so the drive's own descriptor is examined;
        // AT_EMPTY_PATH makes the empty name mean that descriptor.
        if (fstatat(d->rootFd, "", &st, AT_EMPTY_PATH) != 0) return false;
    } else if (!where.entry ||
               fstatat(where.parent->fd, where.entry->hostName.c_str(), &st, 0) != 0) {
        return false;
    }
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

}  // namespace

// Compares device and inode numbers, which also matches hard links and paths through a substituted
// drive. If either path cannot be resolved the answer is false, and that includes files on the
// system drive, even when compared with themselves.
bool sameFile(const char* a, const char* b) {
    dev_t deviceA, deviceB;
    ino_t inodeA, inodeB;
    return hostIdentity(a, deviceA, inodeA) && hostIdentity(b, deviceB, inodeB) &&
           deviceA == deviceB && inodeA == inodeB;
}

// One witness is kept for the whole process: a new one replaces the old, and nullptr turns
// witnessing off.
void setCreationWitness(CreationWitness witness) { creationWitness = witness; }

uint16_t hostPathOf(const char* path, char* hostPath, uint32_t size) {
    DosPath parsed;
    if (uint16_t error = parseDosPath(path, false, parsed)) return error;
    Drive* d = driveAt(parsed.drive);
    if (d->noDisk) return driveNotReady(parsed.drive);
    std::string host;
    if (d->system) {
        if (parsed.components.size() != 1) return ERROR_FILE_NOT_FOUND;
        const SystemDriveFile* file = findSystemDriveFile(parsed.components[0]);
        if (!file) return ERROR_FILE_NOT_FOUND;
        host = systemFileHostPath(*file);
        if (host.empty()) return ERROR_FILE_NOT_FOUND;
    } else {
        Located where;
        if (uint16_t error = locateParsed(std::move(parsed), where)) return error;
        if (!where.path.components.empty() && !where.entry) return ERROR_FILE_NOT_FOUND;
        // An empty relative path is the drive's root, which is given without a trailing slash.
        // Directories are accepted as well as files.
        host = where.hostRelative.empty() ? d->hostRoot : d->hostRoot + "/" + where.hostRelative;
    }
    // `size` counts the NUL. A path that does not fit is an error rather than being cut, and the
    // buffer is left unwritten.
    if (host.size() + 1 > size) return ERROR_PATH_NOT_FOUND;
    std::memcpy(hostPath, host.c_str(), host.size() + 1);
    return DOS_OK;
}

}  // namespace kernel

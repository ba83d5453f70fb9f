// The drive table: mounting the configured folders, the current drive, per-drive settings and
// the faults of drives without a disk or with write protection.
#include "kernel/files/drives.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/ascii.h"
#include "kernel/devices/critical_error.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/host_paths.h"
#include "kernel/memory/address_space.h"  // before critical_error.h, which uses FarPointer

namespace kernel {

// Keeps one table of drives, indexed from 0 for A, and answers for their labels, serials, current
// directories and faults. initialiseDrives empties the caches and the table, mounts the configured
// folders, adds the system drive and selects the boot drive; it has to run before the other calls
// find anything. Lookups go through driveAt, which hides slots that are not present. Some services
// take a DOS drive number, where 0 is the current drive, and convert it with driveIndexFromNumber;
// others take the table index directly. Each slot owns its rootFd, which must be closed before the
// slot is reset.
void resetSystemDrive(const MachineConfig& config);   // system_drive.cpp
void resetSearches();                                 // find.cpp

namespace {

Drive drives[DRIVE_COUNT];
uint8_t currentDrive = 2;
constexpr uint8_t BOOT_DRIVE = 2;   // C:
constexpr const char* LABEL_ATTRIBUTE = "user.DOSLABEL";

// Extended attribute calls refuse an O_PATH descriptor, so the folder is reached through its /proc
// link, which also still works after the folder has been renamed.
std::string folderPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The label kept in the folder, when there is one that fits.
void readKeptLabel(Drive& d) {
    // One byte is held back for the NUL, so at most 11 characters are accepted. A longer value
    // makes getxattr fail with ERANGE and the label stays empty instead of being cut.
    char value[sizeof d.label] = {};
    ssize_t length = getxattr(folderPath(d.rootFd).c_str(), LABEL_ATTRIBUTE, value,
                              sizeof value - 1);
    if (length <= 0) return;
    std::memcpy(d.label, value, size_t(length));
    d.label[length] = 0;
}

void unmountAll() {
    for (Drive& d : drives) {
        if (d.rootFd >= 0) close(d.rootFd);
        d = Drive{};
    }
}

// A serial number that depends on the letter only, so listings are reproducible.
uint32_t defaultSerial(uint8_t drive) {
    // For A this gives x = 0x4D29 and a serial of 0x4D29E1CF: x in the high half, the low 16 bits
    // of its product with 0x9E37 in the low half.
    uint32_t x = 0x4B56u * (drive + 1u) + 0x1D3u;
    return (x << 16) | ((x * 0x9E37u) & 0xFFFFu);
}

// Returns nullptr on success, otherwise a message in a static buffer that the next failing mount
// overwrites. Mounting a letter twice replaces the earlier mount. An empty host path is valid and
// gives a drive without a disk.
const char* mount(const DriveMount& m) {
    static char reason[PATH_MAX + 64];
    char letter = asciiUpper(m.letter);
    // Z is left out because initialiseDrives fills that slot itself.
    if (letter < 'A' || letter > 'Y') {
        std::snprintf(reason, sizeof reason, "invalid drive letter %c:", m.letter);
        return reason;
    }
    Drive& d = drives[letter - 'A'];
    if (d.rootFd >= 0) close(d.rootFd);
    d = Drive{};
    d.present = true;
    d.readOnly = m.readOnly;
    d.serial = defaultSerial(uint8_t(letter - 'A'));
    if (m.hostPath.empty()) {
        d.noDisk = true;
        return nullptr;
    }
    char resolved[PATH_MAX];
    d.rootFd = open(m.hostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (d.rootFd < 0 || !realpath(m.hostPath.c_str(), resolved)) {
        std::snprintf(reason, sizeof reason, "cannot use %s as drive %c: (%s)",
                      m.hostPath.c_str(), letter, std::strerror(errno));
        d.present = false;
        return reason;
    }
    d.hostRoot = resolved;
    readKeptLabel(d);
    return nullptr;
}

}  // namespace

// The pointer refers to the static table, so it stays usable, but mounting or removing a drive
// changes what it points at. The range test also absorbs the 0xFF that driveIndexFromNumber gives
// for bad numbers.
Drive* driveAt(uint8_t drive) {
    return drive < DRIVE_COUNT && drives[drive].present ? &drives[drive] : nullptr;
}

uint8_t driveIndexFromNumber(uint8_t drive) {
    if (drive == 0) return currentDrive;
    return drive <= DRIVE_COUNT ? uint8_t(drive - 1) : 0xFF;
}

namespace {

// Asks the critical-error handler until it stops answering Retry: the fault of a missing disk
// or a write-protected drive does not go away by itself here. Ignore cannot make the operation
// happen, so it fails with the plain error code.
uint16_t driveFault(uint8_t drive, bool write, uint8_t errorCode, uint16_t plainError) {
    for (;;) {
        uint16_t answer = criticalError(drive, write, CRITICAL_AREA_DIRECTORY, errorCode);
        // The loop ends with an answer other than Retry. DOS_OK here means Ignore and is turned
        // into the plain error, so callers can return the result directly without mistaking it for
        // success.
        if (answer == CRITICAL_RETRY) continue;
        return answer == DOS_OK ? plainError : answer;
    }
}

}  // namespace

uint16_t driveNotReady(uint8_t drive) {
    return driveFault(drive, false, CRITICAL_NOT_READY, ERROR_NOT_READY);
}

uint16_t driveWriteProtected(uint8_t drive) {
    return driveFault(drive, true, CRITICAL_WRITE_PROTECT, ERROR_WRITE_PROTECT);
}

const char* initialiseDrives(const MachineConfig& config) {
    // Cached listings, remembered names and running searches refer to the old mounts, so they are
    // dropped before the table is emptied.
    clearListingCache();
    forgetRememberedNames();
    resetSearches();
    unmountAll();
    bool haveC = false;
    for (const DriveMount& m : config.drives) {
        if (const char* reason = mount(m)) return reason;
        // A configured C: without a disk counts too, so the current folder does not replace it.
        if (m.letter == 'C' || m.letter == 'c') haveC = true;
    }
    if (!haveC) {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return "cannot read the current folder for drive C:";
        if (const char* reason = mount(DriveMount{'C', cwd, false})) return reason;
    }
    Drive& z = drives[SYSTEM_DRIVE];
    z.present = true;
    z.system = true;
    z.readOnly = true;
    z.serial = defaultSerial(SYSTEM_DRIVE);
    resetSystemDrive(config);
    currentDrive = BOOT_DRIVE;
    return nullptr;
}

uint8_t getCurrentDrive() { return currentDrive; }

uint8_t selectDrive(uint8_t drive) {
    // An unmounted drive leaves the selection as it was. The return value is the number of letters
    // in either case, so a caller has to compare getCurrentDrive to see whether the change took
    // place.
    if (driveAt(drive)) currentDrive = drive;
    return DRIVE_COUNT;
}

bool isValidDrive(uint8_t drive) { return driveAt(drive) != nullptr; }

// Counted from 1, unlike the table index: C: is 3 here and 2 in BOOT_DRIVE.
uint8_t bootDrive() { return BOOT_DRIVE + 1; }

uint16_t getCurrentDirectory(uint8_t drive, char* buffer) {
    Drive* d = driveAt(driveIndexFromNumber(drive));
    if (!d) return ERROR_INVALID_DRIVE;
    std::strcpy(buffer, d->currentDirectory);
    return DOS_OK;
}

uint16_t getDriveRemote(uint8_t drive, uint16_t& attributes) {
    if (!driveAt(driveIndexFromNumber(drive))) return ERROR_INVALID_DRIVE;
    attributes = 0;   // every drive is local
    return DOS_OK;
}

uint16_t getVolumeSerial(uint8_t drive, uint32_t& serial) {
    uint8_t index = driveIndexFromNumber(drive);
    Drive* d = driveAt(index);
    if (!d) return ERROR_INVALID_DRIVE;
    if (d->noDisk) return driveNotReady(index);
    serial = d->serial;
    return DOS_OK;
}

uint16_t getVolumeLabel(uint8_t drive, char* label) {
    uint8_t index = driveIndexFromNumber(drive);
    Drive* d = driveAt(index);
    if (!d) return ERROR_INVALID_DRIVE;
    if (d->noDisk) return driveNotReady(index);
    std::strcpy(label, d->label);
    return DOS_OK;
}

// Changes the table alone; writeVolumeLabel is what stores a label in the folder. Text is
// upper-cased and cut to 11 characters.
bool setVolumeLabel(uint8_t drive, const char* label) {
    Drive* d = driveAt(drive);
    if (!d) return false;
    size_t length = 0;
    for (; label[length] && length < sizeof d->label - 1; ++length) {
        d->label[length] = asciiUpper(label[length]);
    }
    d->label[length] = 0;
    return true;
}

uint16_t writeVolumeLabel(uint8_t drive, const char* label) {
    Drive* d = driveAt(drive);
    if (!d) return ERROR_INVALID_DRIVE;
    if (d->noDisk) return driveNotReady(drive);
    if (d->system) return ERROR_WRITE_PROTECT;   // built in: nothing to ask about
    if (d->readOnly) return driveWriteProtected(drive);
    // The label is changed in the table first, since the host call below takes its upper-cased,
    // shortened form from there; the copy restores it if that call fails.
    Drive saved = *d;
    setVolumeLabel(drive, label);
    std::string folder = folderPath(d->rootFd);
    noteHostChange();
    int r = d->label[0] ? setxattr(folder.c_str(), LABEL_ATTRIBUTE, d->label,
                                   std::strlen(d->label), 0)
                        : removexattr(folder.c_str(), LABEL_ATTRIBUTE);
    // Removing a label that was not stored gives ENODATA, which is the wanted end state and so
    // counts as success.
    if (r != 0 && !(d->label[0] == 0 && errno == ENODATA)) {
        std::memcpy(d->label, saved.label, sizeof d->label);
        return errno == ENOTSUP ? uint16_t(ERROR_NOT_SUPPORTED) : dosErrorFromErrno(errno);
    }
    // A substituted drive and the drive it shows share their folder's label only when they
    // share the folder itself; other letters over the same folder learn it here.
    for (Drive& other : drives)
        if (&other != d && other.present && other.hostRoot == d->hostRoot)
            std::memcpy(other.label, d->label, sizeof other.label);
    return DOS_OK;
}

uint16_t substituteDrive(uint8_t drive, const char* path) {
    // Only a free letter below the system drive can be substituted; an existing mount is not
    // replaced.
    if (drive >= SYSTEM_DRIVE || drives[drive].present) return ERROR_INVALID_DRIVE;
    Located where;
    if (uint16_t error = locate(path, false, where)) return error;
    Drive* source = driveAt(where.path.drive);
    if (!source || source->system || source->noDisk) return ERROR_INVALID_DRIVE;
    bool root = where.path.components.empty();
    if (!root && (!where.entry || !where.entry->directory)) return ERROR_PATH_NOT_FOUND;
    // The slot takes over this descriptor and removeSubstitute closes it, so the substitute does
    // not depend on the source drive's own descriptor.
    int fd = openBeneath(where.path.drive, where.hostRelative, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ERROR_PATH_NOT_FOUND;
    char shown[MAX_DOS_PATH] = {};
    where.path.trailingSlash = false;
    formatDosPath(where.path, shown);
    Drive& d = drives[drive];
    // Starting from a blank slot puts the new drive's current directory at its root. Protection,
    // serial and label are copied from the source at this moment, so a later setVolumeSerial on
    // one letter does not reach the other.
    d = Drive{};
    d.present = true;
    d.readOnly = source->readOnly;
    d.extendedAttributes = source->extendedAttributes;
    d.rootFd = fd;
    d.hostRoot = root ? source->hostRoot : source->hostRoot + "/" + where.hostRelative;
    d.serial = source->serial;
    std::memcpy(d.label, source->label, sizeof d.label);
    d.substitutePath = shown;
    clearListingCache();
    return DOS_OK;
}

uint16_t removeSubstitute(uint8_t drive) {
    Drive* d = driveAt(drive);
    // Ordinary mounts have an empty substitutePath and are refused, so this cannot unmount a
    // configured drive.
    if (!d || d->substitutePath.empty()) return ERROR_INVALID_DRIVE;
    if (d->rootFd >= 0) close(d->rootFd);
    *d = Drive{};
    // The current drive must not stay on a letter that has just gone.
    if (currentDrive == drive) currentDrive = BOOT_DRIVE;
    clearListingCache();
    return DOS_OK;
}

bool substitutedPath(uint8_t drive, char* path) {
    Drive* d = driveAt(drive);
    if (!d || d->substitutePath.empty()) return false;
    std::snprintf(path, MAX_DOS_PATH, "%s", d->substitutePath.c_str());
    return true;
}

bool setVolumeSerial(uint8_t drive, uint32_t serial) {
    Drive* d = driveAt(drive);
    if (!d) return false;
    d->serial = serial;
    return true;
}

}  // namespace kernel

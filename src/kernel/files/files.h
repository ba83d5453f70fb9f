// Drives, directories and files: DOS paths over host folders with 8.3 names, confined to each
// drive's folder. The file services of INT 21h as typed calls; errors are DOS error codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/machine.h"
#include "kernel/memory/address_space.h"

namespace kernel {

// Attributes.
constexpr uint8_t ATTRIBUTE_READ_ONLY = 0x01;
constexpr uint8_t ATTRIBUTE_HIDDEN = 0x02;
constexpr uint8_t ATTRIBUTE_SYSTEM = 0x04;
constexpr uint8_t ATTRIBUTE_VOLUME = 0x08;
constexpr uint8_t ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint8_t ATTRIBUTE_ARCHIVE = 0x20;

constexpr uint8_t SYSTEM_DRIVE = 25;   // Z:, 0 = A

// Paths are NUL-terminated DOS names in the active code page (drive and directories optional).
uint16_t openFile(const char* path, uint8_t mode, uint16_t& handle);                 // 3Dh
uint16_t createFile(const char* path, uint16_t attributes, uint16_t& handle);        // 3Ch
uint16_t createNewFile(const char* path, uint16_t attributes, uint16_t& handle);     // 5Bh
// 5Ah: `path` holds a directory ending in '\' with room for 13 more bytes; the name is appended.
uint16_t createTemporaryFile(char* path, uint16_t attributes, uint16_t& handle);
// 6Ch: action bits as DOS gives them; `result` 1 opened, 2 created, 3 replaced.
uint16_t extendedOpen(const char* path, uint8_t mode, uint16_t attributes, uint8_t action,
                      uint16_t& handle, uint16_t& result);
uint16_t deleteFile(const char* path);                                               // 41h
uint16_t renameFile(const char* from, const char* to);                               // 56h
uint16_t getAttributes(const char* path, uint16_t& attributes);                      // 4300h
uint16_t setAttributes(const char* path, uint16_t attributes);                       // 4301h
uint16_t getFileTime(uint16_t handle, uint16_t& time, uint16_t& date);               // 5700h
uint16_t setFileTime(uint16_t handle, uint16_t time, uint16_t date);                 // 5701h

uint16_t makeDirectory(const char* path);                                            // 39h
uint16_t removeDirectory(const char* path);                                          // 3Ah
uint16_t changeDirectory(const char* path);                                          // 3Bh
// 47h: drive 0 = current, 1 = A. `buffer` (64 bytes) gets the path without drive and leading '\'.
uint16_t getCurrentDirectory(uint8_t drive, char* buffer);
uint8_t getCurrentDrive();                                 // 19h, 0 = A
uint8_t selectDrive(uint8_t drive);                        // 0Eh: returns the number of drives
bool isValidDrive(uint8_t drive);                          // 0 = A; mounted or Z:
uint8_t bootDrive();                                       // 3305h, 1 = A (C: gives 3)
// 36h: drive 0 = current, 1 = A.
uint16_t getFreeSpace(uint8_t drive, uint16_t& sectorsPerCluster, uint16_t& freeClusters,
                      uint16_t& bytesPerSector, uint16_t& totalClusters);
// 4409h: bit 12 of `attributes` set for a remote drive.
uint16_t getDriveRemote(uint8_t drive, uint16_t& attributes);
// 60h: the canonical upper-case full name, at most 128 bytes with its NUL: drive, root, each
// component in 8.3 form with . and .. resolved (wildcards kept, '*' as '?'s). The path need
// not exist; its drive must. A device name gives "X:/NAME".
uint16_t canonicalName(const char* path, char* result);
// 6900h: drive 0 = current, 1 = A.
uint16_t getVolumeSerial(uint8_t drive, uint32_t& serial);
// The volume label of a drive (up to 11 characters), empty when it has none.
uint16_t getVolumeLabel(uint8_t drive, char* label);

// Disk transfer area (1Ah/2Fh): a far pointer into the kernel's memory.
FarPointer getDta();
void setDta(FarPointer dta);

// 4Eh/4Fh on the DTA given (a host pointer to 43 bytes, usually hostAddress(getDta())).
// DTA layout: 0..20 reserved search state, 21 attribute, 22 time, 24 date, 26 size, 30 name.
// The state is self-contained enough that a program may copy a DTA and go on from the copy.
// Hidden, system and directory entries are found only when their bits are in `attributes`;
// exactly 08h finds the volume label alone. No match gives ERROR_NO_MORE_FILES (18).
uint16_t findFirst(const char* pattern, uint16_t attributes, uint8_t* dta);
uint16_t findNext(uint8_t* dta);

struct FindRecord {
    uint8_t drive;             // 1 = A
    char pattern[11];          // name and extension, blank-padded, '?' for wildcards
    uint8_t searchAttributes;
    uint8_t position[3];       // next entry of the listing, 24-bit little endian
    uint8_t slot[2];           // search state slot
    uint8_t stamp[3];          // guards against a slot that was given to another search
    uint8_t attribute;
    uint16_t time;             // hours << 11 | minutes << 5 | seconds / 2
    uint16_t date;             // (year - 1980) << 9 | month << 5 | day
    uint32_t size;
    char name[13];             // "NAME.EXT", NUL-terminated
} __attribute__((packed));
static_assert(sizeof(FindRecord) == 43);
static_assert(offsetof(FindRecord, attribute) == 21);
static_assert(offsetof(FindRecord, time) == 22);
static_assert(offsetof(FindRecord, date) == 24);
static_assert(offsetof(FindRecord, size) == 26);
static_assert(offsetof(FindRecord, name) == 30);

// Whether two DOS paths name one host file or directory (two letters over one folder, a
// SUBST, a link inside the drive); false when either is not there.
bool sameFile(const char* a, const char* b);
// The host object an existing DOS name reaches (links followed): device and inode. False for a
// name that is not there, a device, or the system drive.
struct HostIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const HostIdentity&) const = default;
};
bool hostIdentity(const char* path, HostIdentity& identity);
// Puts the file `from` in the place of `to` in one step: an existing `to` (through a symlink,
// the file it names) is replaced and keeps its host name and permissions; a missing one is an
// ordinary rename. The errors of a rename and of writing to `to`.
uint16_t replaceFile(const char* from, const char* to);

// The host path a DOS path names, for the kernel's own use (EXEC, system drive); 0 on success.
uint16_t hostPathOf(const char* path, char* hostPath, uint32_t size);

// While set, each new file is shown to the witness (its descriptor and host path) before it
// gets its name where the host allows that (an unnamed file, then linked), so that the file
// can be cleaned up after a sudden end without any moment where it exists unknown to it.
// nullptr: none.
using CreationWitness = void (*)(int fd, const char* hostPath);
void setCreationWitness(CreationWitness witness);

// The system drive's files (Z:\COMMAND.COM is the running binary). A name registered again is
// replaced. False when the name is not a valid 8.3 name or the host file cannot be read.
bool registerSystemFile(const char* name, const char* hostPath);
bool registerSystemFile(const char* name, std::span<const uint8_t> bytes);

// Per-drive settings (drive 0 = A): the label (up to 11 characters, empty for none) and the
// serial number 6900h answers. False for a drive that does not exist.
bool setVolumeLabel(uint8_t drive, const char* label);
bool setVolumeSerial(uint8_t drive, uint32_t serial);
// LABEL: sets the label (empty removes it) and keeps it in the drive's host folder as the
// extended attribute user.DOSLABEL, read again when the folder is mounted. Errors: invalid
// drive, not ready, write protection (Z: and read-only drives), ERROR_NOT_SUPPORTED when
// the host file system keeps no extended attributes.
uint16_t writeVolumeLabel(uint8_t drive, const char* label);

// SUBST (drive 0 = A): the letter shows the existing directory `path` of a host drive, inside
// that drive's folder. Errors: ERROR_INVALID_DRIVE (a bad or used letter, Z:), path errors.
uint16_t substituteDrive(uint8_t drive, const char* path);
// Ends a substitution; ERROR_INVALID_DRIVE when the letter is not one.
uint16_t removeSubstitute(uint8_t drive);
// The directory a substituted drive shows ("C:\DIR", at most MAX_DOS_PATH bytes); false for
// any other drive.
bool substitutedPath(uint8_t drive, char* path);

// Boot: mounts the drives of the configuration (C: = the current folder unless given) and the
// system drive Z:. Returns nullptr, or a one-line reason.
const char* initialiseDrives(const MachineConfig& config);

}  // namespace kernel

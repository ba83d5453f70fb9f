// The drive table: host folders behind the letters, the system drive, per-drive current
// directories, and the faults a drive answers with (no disk, write protection).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/files/names.h"

namespace kernel {

constexpr uint8_t DRIVE_COUNT = 26;
constexpr uint32_t MAX_DOS_PATH = 128;      // canonical names, with their NUL
constexpr uint32_t MAX_DIRECTORY_PATH = 64; // 47h: the directory without drive, with its NUL

struct Drive {
    bool present = false;
    bool noDisk = false;        // mounted without a folder: every access is "not ready"
    bool readOnly = false;
    bool system = false;        // Z:, the built-in drive
    bool extendedAttributes = true;   // cleared once the host file system refuses them
    int rootFd = -1;            // the host folder, O_PATH
    std::string hostRoot;       // its absolute host path
    char currentDirectory[MAX_DIRECTORY_PATH] = {};   // "DIR\SUB", no leading '\'
    char label[12] = {};
    uint32_t serial = 0;
    // SUBST: the directory of another drive this letter shows ("C:\DIR"), empty otherwise.
    std::string substitutePath;
};

// The drive `drive` (0 = A), or nullptr when nothing is mounted there.
Drive* driveAt(uint8_t drive);

// Raises the critical error for a drive without a disk / a write on a read-only drive and gives
// the error code the failing call answers with.
uint16_t driveNotReady(uint8_t drive);
uint16_t driveWriteProtected(uint8_t drive);

// 0 = current drive, 1 = A -> 0 = A; 0xFF when `drive` is out of range.
uint8_t driveIndexFromNumber(uint8_t drive);

// The system drive's files, sorted by name; they have a fixed date so listings are reproducible.
struct SystemDriveFile {
    ShortName name;
    // The host file, or a memory file as /proc/self/fd/N (made when first wanted: most runs
    // open none of them); use systemFileHostPath.
    mutable std::string hostPath;
    mutable int memoryFd = -1;
    std::vector<uint8_t> bytes;   // a memory file's content
    uint32_t size = 0;
};
// The host path to open `file` by; "" when its memory file cannot be made.
const std::string& systemFileHostPath(const SystemDriveFile& file);
constexpr uint16_t SYSTEM_FILE_TIME = (5 << 11) | (0 << 5);            // 05:00
constexpr uint16_t SYSTEM_FILE_DATE = ((1994 - 1980) << 9) | (5 << 5) | 31;   // 1994-05-31
constexpr uint8_t SYSTEM_FILE_ATTRIBUTES = 0x20;   // archive

const std::vector<SystemDriveFile>& systemDriveFiles();
const SystemDriveFile* findSystemDriveFile(const ShortName& name);

}  // namespace kernel

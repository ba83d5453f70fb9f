// The shell's calls into DOS: the register-level INT 21h entry and thin typed wrappers of the
// services the shell relies on. Failures return DOS error codes (0 is success) and leave the
// code in dosLibrary.lastError for callers that report it later.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/memory/address_space.h"

using kernel::FarPointer;
using kernel::Registers;

// INT 21h with the register set; the error code (AX) when carry came back set, else 0.
uint16_t dosCall(Registers& registers);
// INT 2Fh with the register set (the installable-command exchange); never fails by itself.
void multiplexCall(Registers& registers);

// The shell's own PSP: the one whose environment word names the current environment.
// The kernel's current PSP unless start-up (or a nested shell) set one.
uint16_t ownPsp();
void setOwnPsp(uint16_t psp);

// Handle opens in the manner of the runtime's open(): access in the low bits, creation flags
// above. The handle, or -1 with the error in dosLibrary.lastError.
constexpr unsigned OPEN_READ = 0x0000;
constexpr unsigned OPEN_WRITE = 0x0001;
constexpr unsigned OPEN_READ_WRITE = 0x0002;
constexpr unsigned OPEN_ACCESS = 0x0003;
constexpr unsigned OPEN_CREATE = 0x0100;     // create when missing
constexpr unsigned OPEN_TRUNCATE = 0x0200;   // cut an existing file to 0 bytes
constexpr unsigned OPEN_EXCLUSIVE = 0x0400;  // with OPEN_CREATE: fail when it exists
constexpr unsigned OPEN_APPEND = 0x0800;     // start at the end
constexpr unsigned OPEN_NO_INHERIT = 0x8000; // the child programs do not get the handle
// Permissions of a created file: without PERMISSION_WRITE it is created read-only.
constexpr unsigned PERMISSION_READ = 0x0100;
constexpr unsigned PERMISSION_WRITE = 0x0080;
constexpr unsigned PERMISSION_DEFAULT = PERMISSION_READ | PERMISSION_WRITE;
int dosOpen(const char* path, unsigned mode, unsigned permissions = PERMISSION_DEFAULT);

// Handles (3Eh, 3Fh, 40h, 42h, 45h, 46h).
uint16_t dosClose(uint16_t handle);
uint16_t dosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);
uint16_t dosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done);
uint16_t dosReadFar(uint16_t handle, FarPointer buffer, uint16_t count, uint16_t& done);
uint16_t dosWriteFar(uint16_t handle, FarPointer buffer, uint16_t count, uint16_t& done);
uint16_t dosTruncate(uint16_t handle);   // 40h with count 0: cuts at the current position
// origin 0 start, 1 current, 2 end
uint16_t dosSeek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position);
uint16_t dosDuplicate(uint16_t handle, uint16_t& newHandle);
uint16_t dosForceDuplicate(uint16_t handle, uint16_t target);

// Files and directories by name.
uint16_t dosCreate(const char* path, uint16_t attributes, uint16_t& handle);      // 3Ch
uint16_t dosCreateNew(const char* path, uint16_t attributes, uint16_t& handle);   // 5Bh
// 5Ah: `path` is a directory ending in '\' with 13 spare bytes; the new name is appended.
uint16_t dosCreateTemporary(char* path, uint16_t attributes, uint16_t& handle);
uint16_t dosDelete(const char* path);                                             // 41h
uint16_t dosRename(const char* from, const char* to);                             // 56h
uint16_t dosGetAttributes(const char* path, uint16_t& attributes);                // 4300h
uint16_t dosSetAttributes(const char* path, uint16_t attributes);                 // 4301h
uint16_t dosGetFileTime(uint16_t handle, uint16_t& time, uint16_t& date);         // 5700h
uint16_t dosSetFileTime(uint16_t handle, uint16_t time, uint16_t date);           // 5701h
uint16_t dosMakeDirectory(const char* path);                                      // 39h
uint16_t dosRemoveDirectory(const char* path);                                    // 3Ah
uint16_t dosChangeDirectory(const char* path);                                    // 3Bh
// 60h: `result` gets the canonical name (128 bytes at most with its NUL).
uint16_t dosTrueName(const char* path, char* result);
// 7160h CL=2: the path with each existing component's host name; `result` holds `size` bytes.
uint16_t dosLongPathName(const char* path, char* result, size_t size);

// Directory search (4Eh/4Fh). The record is the DTA as DOS lays it out.
#pragma pack(push, 1)
struct FindData {
    uint8_t reserved[21];     // the search state
    uint8_t attributes;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];            // 8.3 name with its NUL
};
#pragma pack(pop)
static_assert(sizeof(FindData) == 43);
static_assert(offsetof(FindData, attributes) == 21 && offsetof(FindData, name) == 30);
uint16_t dosFindFirst(const char* pattern, uint16_t attributes, FindData& data);
uint16_t dosFindNext(FindData& data);

// Drives. Numbers: 0 = A for the current-drive pair; 0 = current, 1 = A for the others.
uint8_t dosCurrentDrive();                                    // 19h
uint8_t dosSelectDrive(uint8_t drive);                        // 0Eh: the number of drives
bool dosDriveValid(uint8_t drive);                            // 0 = A
uint8_t dosBootDrive();                                       // 3305h: 1 = A
// 47h: `buffer` (64 bytes at least) gets the path without drive and leading '\'.
uint16_t dosGetCurrentDirectory(uint8_t drive, char* buffer);
// 36h
uint16_t dosFreeSpace(uint8_t drive, uint16_t& sectorsPerCluster, uint16_t& freeClusters,
                      uint16_t& bytesPerSector, uint16_t& totalClusters);
uint16_t dosDriveRemote(uint8_t drive, uint16_t& attributes); // 4409h
uint16_t dosVolumeSerial(uint8_t drive, uint32_t& serial);    // 6900h
uint16_t dosVolumeLabel(uint8_t drive, char* label);          // 12 bytes; empty: none

// Processes.
struct DosVersion {
    uint8_t major = 0, minor = 0, oem = 0;
    uint8_t revisionBl = 0, revisionCh = 0, revisionCl = 0;  // the own kernel's revision
};
DosVersion dosVersion();                                      // 30h
uint16_t dosExitCode();                                       // 4Dh: AL code, AH kind

// A date and a time as DOS gives them (2Ah, 2Ch).
struct DosDate { uint16_t year; uint8_t month, day, weekday; };
struct DosTime { uint8_t hour, minute, second, hundredths; };

// Code pages (6601h/6602h).
uint16_t dosGetCodePage(uint16_t& active, uint16_t& system);
uint16_t dosSetCodePage(uint16_t codePage);

// Flags (3300h/3301h, 54h/2Eh).
bool dosBreakChecking();
void dosSetBreakChecking(bool on);
bool dosVerifyFlag();
void dosSetVerifyFlag(bool on);

// Vectors (35h/25h).
FarPointer dosGetVector(uint8_t number);
void dosSetVector(uint8_t number, FarPointer target);

// BIOS INT 10h 02h on page 0.
void biosSetCursor(uint8_t row, uint8_t column);

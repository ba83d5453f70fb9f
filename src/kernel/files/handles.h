// Handles: the per-process job file table (20 entries in the PSP) over the shared system file
// table. A system file entry is either an open host file or a character device.
#pragma once

#include <cstdint>

namespace kernel {

enum class FileKind : uint8_t { Free, File, Device };

enum class DeviceId : uint8_t { Console, Null, Printer1, Printer2, Printer3, Serial1, Serial2,
                                Serial3, Serial4, Clock };

// Device-information word bits (4400h).
constexpr uint16_t DEVICE_INFO_CONSOLE_INPUT = 0x0001;
constexpr uint16_t DEVICE_INFO_CONSOLE_OUTPUT = 0x0002;
constexpr uint16_t DEVICE_INFO_NULL = 0x0004;
constexpr uint16_t DEVICE_INFO_CLOCK = 0x0008;
constexpr uint16_t DEVICE_INFO_RAW = 0x0020;
constexpr uint16_t DEVICE_INFO_EOF = 0x0040;       // devices: not at end of input
constexpr uint16_t DEVICE_INFO_DEVICE = 0x0080;
constexpr uint16_t FILE_INFO_DRIVE_MASK = 0x003F;  // files: drive number, 0 = A
constexpr uint16_t FILE_INFO_NOT_WRITTEN = 0x0040;

constexpr uint8_t OPEN_ACCESS_MASK = 0x03;   // 0 read, 1 write, 2 read/write
constexpr uint8_t OPEN_NO_INHERIT = 0x80;

constexpr uint16_t SYSTEM_FILE_ENTRIES = 100;
constexpr uint8_t JFT_CLOSED = 0xFF;

struct SystemFile {
    uint16_t references = 0;       // job-file-table entries pointing here
    FileKind kind = FileKind::Free;
    DeviceId device = DeviceId::Null;
    int hostFd = -1;               // files: the open host file
    uint8_t openMode = 0;          // as given to 3Dh (access, sharing, no-inherit)
    uint16_t deviceInfo = 0;       // the 4400h word
    uint8_t drive = 0;             // 0 = A
    bool readOnlyDrive = false;    // writes raise the write-protect critical error
    char name[13] = {};            // 8.3 name as DOS sees it, for diagnostics
    bool rewindPending = false;    // a reused host file: DOS is at 0, the host offset is stale
    // Created or written: when the last handle closes, the file takes the DOS clock's time
    // (the host's own would ignore DATE, TIME and --clock). After 5701h it takes the time
    // set there instead, however much is written afterwards.
    bool stampOnClose = false;
    bool timeFixed = false;
    uint16_t fixedTime = 0, fixedDate = 0;   // DOS packed, as 5701h gave them
};

extern SystemFile systemFiles[SYSTEM_FILE_ENTRIES];

// Gives a free system file entry (references 0, kind Free), or -1 when the table is full.
int allocateSystemFile();
// Puts system file `index` into the lowest free slot of the current process's job file table;
// returns DOS_OK and the handle, or ERROR_TOO_MANY_OPEN_FILES (the entry is then released).
uint16_t bindHandle(int index, uint16_t& handle);
// The system file behind `handle` of the current process, or nullptr when it is not open.
SystemFile* fileOfHandle(uint16_t handle);

uint16_t closeHandle(uint16_t handle);                                         // 3Eh
uint16_t readHandle(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t& done);  // 3Fh
uint16_t writeHandle(uint16_t handle, const uint8_t* buffer, uint16_t count,
                     uint16_t& done);                                          // 40h
uint16_t seekHandle(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position);  // 42h
uint16_t duplicateHandle(uint16_t handle, uint16_t& newHandle);                // 45h
uint16_t forceDuplicateHandle(uint16_t handle, uint16_t target);               // 46h
uint16_t getDeviceInformation(uint16_t handle, uint16_t& info);                // 4400h
uint16_t setDeviceInformation(uint16_t handle, uint16_t info);                 // 4401h

// What tells whether a host file's content changed between two opens: any write, truncation,
// rename over it or change of its mode or links moves its status change time.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t mode = 0;
    uint64_t links = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
    int64_t changed = 0;    // status change time, nanoseconds
    int64_t modified = 0;   // modification time, nanoseconds
    int64_t size = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the host file behind `handle` (opened for reading by name) as it stood when the
// handle was opened, for a reader that keeps bytes of a file it opens again and again: equal
// stamps from two opens mean the file held the same bytes at both. False when there is none:
// a device, a file opened otherwise, or one changed so shortly before it was opened that its
// status change time could not yet show a further change.
bool openedFileStamp(uint16_t handle, FileStamp& stamp);

// Process support: copy the parent's table into a child's PSP (skipping no-inherit entries,
// adding references), and close every handle of a PSP at its termination.
void inheritHandles(uint16_t parentPsp, uint16_t childPsp);
void closeAllHandles(uint16_t psp);

// Boot: opens CON (0 in, 1 out to host stdout, 2 out to host stderr), AUX (3), PRN (4) in the
// job file table of `psp`.
void initialiseStandardHandles(uint16_t psp);

}  // namespace kernel

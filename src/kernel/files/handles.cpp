// Handles: the job file table of each process (in its PSP, through the pointer at 34h) over
// the shared system file table; reading, writing and seeking host files and dispatching
// device entries to the device layer; duplication, inheritance and closing at termination.
#include "kernel/files/handles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iterator>

#include "base/host_io.h"
#include "kernel/clock/clock.h"
#include "kernel/devices/critical_error.h"
#include "kernel/devices/devices.h"
#include "kernel/dos_errors.h"
#include "kernel/files/attributes.h"
#include "kernel/files/parked_files.h"
#include "kernel/process/process.h"

namespace kernel {

SystemFile systemFiles[SYSTEM_FILE_ENTRIES];

namespace {

struct JobFileTable {
    uint8_t* entries = nullptr;
    uint16_t size = 0;
};

JobFileTable tableOf(uint16_t psp) {
    FarPointer pointer = readFarPointer(psp, PSP_JFT_POINTER);
    uint16_t size = readWord(psp, PSP_JFT_SIZE);
    if (pointer.segment == 0 && pointer.offset == 0) return {hostAddress(psp, PSP_JFT), JFT_ENTRIES};
    return {hostAddress(pointer), countInMemory(pointer.segment, pointer.offset, size)};
}

JobFileTable currentTable() { return tableOf(currentPsp()); }

bool validIndex(uint8_t index) {
    return index < SYSTEM_FILE_ENTRIES && systemFiles[index].kind != FileKind::Free;
}

// Gives the host file the DOS clock's present time as its modification time.
void stampWithDosClock(int fd) {
    DosDateTime now = currentDateTime();
    struct tm local = {};
    local.tm_year = now.year - 1900;
    local.tm_mon = now.month - 1;
    local.tm_mday = now.day;
    local.tm_hour = now.hour;
    local.tm_min = now.minute;
    local.tm_sec = now.second;
    local.tm_isdst = -1;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = mktime(&local);
    times[1].tv_nsec = long(now.hundredths) * 10000000L;
    noteHostChange();
    futimens(fd, times);   // a host that refuses keeps its own time: nothing to report
}

// Gives the host file the DOS packed time and date 5701h set (host writes since then moved
// the host's time on).
void stampWith(int fd, uint16_t time, uint16_t date) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(hostTimeFromDos(time, date));
    times[1].tv_nsec = 0;
    noteHostChange();
    futimens(fd, times);
}

// Drops one reference; the last one closes the host file.
void release(uint8_t index) {
    if (index >= SYSTEM_FILE_ENTRIES) return;
    SystemFile& file = systemFiles[index];
    if (file.references > 0) --file.references;
    if (file.references > 0) return;
    if (file.kind == FileKind::File && file.hostFd >= 0 && file.timeFixed)
        stampWith(file.hostFd, file.fixedTime, file.fixedDate);
    else if (file.kind == FileKind::File && file.hostFd >= 0 && file.stampOnClose)
        stampWithDosClock(file.hostFd);
    if (file.kind == FileKind::File && file.hostFd >= 0 && !parkClosedFile(index, file.hostFd))
        close(file.hostFd);
    file = SystemFile{};
}

// A reused host file takes its DOS position 0 at its first use; false when that fails.
bool settlePosition(SystemFile& file) {
    if (!file.rewindPending) return true;
    if (lseek(file.hostFd, 0, SEEK_SET) != 0) return false;
    file.rewindPending = false;
    return true;
}

bool mayRead(const SystemFile& file) { return (file.openMode & OPEN_ACCESS_MASK) != 1; }
bool mayWrite(const SystemFile& file) { return (file.openMode & OPEN_ACCESS_MASK) != 0; }

uint16_t readFile(SystemFile& file, uint8_t* buffer, uint16_t count, uint16_t& done) {
    if (!settlePosition(file)) return dosErrorFromErrno(errno);
    HostTransfer transfer = hostReadAll(file.hostFd, buffer, count);
    if (transfer.error && transfer.done == 0) return dosErrorFromErrno(transfer.error);
    done = uint16_t(transfer.done);
    return DOS_OK;
}

// Count 0 cuts the file (or extends it) at the current position, as DOS does.
uint16_t writeFileOnce(SystemFile& file, const uint8_t* buffer, uint16_t count, uint16_t& done) {
    if (!settlePosition(file)) return dosErrorFromErrno(errno);
    noteHostChange();
    if (count == 0) {
        off_t position = lseek(file.hostFd, 0, SEEK_CUR);
        if (position < 0 || ftruncate(file.hostFd, position) != 0) return dosErrorFromErrno(errno);
        done = 0;
        return DOS_OK;
    }
    HostTransfer transfer = hostWriteAll(file.hostFd, buffer, count);
    // A full disk is a short write for DOS, not an error.
    bool diskFull = transfer.error == ENOSPC || transfer.error == EFBIG;
    if (transfer.error && !diskFull && transfer.done == 0)
        return dosErrorFromErrno(transfer.error);
    done = uint16_t(transfer.done);
    return DOS_OK;
}

uint16_t writeFile(SystemFile& file, const uint8_t* buffer, uint16_t count, uint16_t& done) {
    for (;;) {
        if (!file.readOnlyDrive) {
            uint16_t error = writeFileOnce(file, buffer, count, done);
            if (error == DOS_OK) {
                file.deviceInfo &= uint16_t(~FILE_INFO_NOT_WRITTEN);
                file.stampOnClose = true;
            }
            return error;
        }
        uint16_t answer = criticalError(file.drive, true, CRITICAL_AREA_DATA,
                                        CRITICAL_WRITE_PROTECT);
        if (answer == CRITICAL_RETRY) continue;
        if (answer == DOS_OK) done = count;   // Ignore: as if it had been written
        return answer;
    }
}

}  // namespace

int allocateSystemFile() {
    for (uint16_t i = 0; i < SYSTEM_FILE_ENTRIES; ++i) {
        if (systemFiles[i].kind == FileKind::Free && systemFiles[i].references == 0) {
            systemFiles[i] = SystemFile{};
            return i;
        }
    }
    return -1;
}

uint16_t bindHandle(int index, uint16_t& handle) {
    if (index < 0 || index >= SYSTEM_FILE_ENTRIES) return ERROR_INVALID_HANDLE;
    JobFileTable table = currentTable();
    for (uint16_t h = 0; h < table.size; ++h) {
        if (table.entries[h] == JFT_CLOSED) {
            table.entries[h] = uint8_t(index);
            ++systemFiles[index].references;
            handle = h;
            return DOS_OK;
        }
    }
    if (systemFiles[index].references == 0) {
        systemFiles[index].references = 1;
        release(uint8_t(index));
    }
    return ERROR_TOO_MANY_OPEN_FILES;
}

SystemFile* fileOfHandle(uint16_t handle) {
    JobFileTable table = currentTable();
    if (handle >= table.size) return nullptr;
    uint8_t index = table.entries[handle];
    return validIndex(index) ? &systemFiles[index] : nullptr;
}

uint16_t closeHandle(uint16_t handle) {
    JobFileTable table = currentTable();
    if (handle >= table.size || !validIndex(table.entries[handle])) return ERROR_INVALID_HANDLE;
    uint8_t index = table.entries[handle];
    table.entries[handle] = JFT_CLOSED;
    release(index);
    return DOS_OK;
}

uint16_t readHandle(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t& done) {
    SystemFile* file = fileOfHandle(handle);
    if (!file) return ERROR_INVALID_HANDLE;
    if (!mayRead(*file)) return ERROR_ACCESS_DENIED;
    done = 0;
    if (file->kind == FileKind::Device) return readDevice(*file, buffer, count, done);
    return readFile(*file, buffer, count, done);
}

uint16_t writeHandle(uint16_t handle, const uint8_t* buffer, uint16_t count, uint16_t& done) {
    SystemFile* file = fileOfHandle(handle);
    if (!file) return ERROR_INVALID_HANDLE;
    if (!mayWrite(*file)) return ERROR_ACCESS_DENIED;
    done = 0;
    if (file->kind == FileKind::Device) return writeDevice(*file, buffer, count, done);
    return writeFile(*file, buffer, count, done);
}

uint16_t seekHandle(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
    SystemFile* file = fileOfHandle(handle);
    if (!file) return ERROR_INVALID_HANDLE;
    if (origin > 2) return ERROR_INVALID_FUNCTION;
    if (file->kind == FileKind::Device) {
        position = 0;
        return DOS_OK;
    }
    // A reused host file is at 0 for DOS whatever its host offset: a move from the current
    // position is one from the start. Until a move succeeds it stays at 0.
    if (file->rewindPending && origin == 1) origin = 0;
    constexpr int WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t result = lseek(file->hostFd, offset, WHENCE[origin]);
    if (result >= 0) file->rewindPending = false;
    if (result < 0) {
        // Before the start of the file: DOS takes the position as an unsigned number.
        if (errno != EINVAL) return dosErrorFromErrno(errno);
        off_t base = origin == 1 ? lseek(file->hostFd, 0, SEEK_CUR) : 0;
        if (origin == 2) {
            struct stat st;
            if (fstat(file->hostFd, &st) == 0) base = st.st_size;
        }
        position = uint32_t(base + offset);
        return DOS_OK;
    }
    position = uint32_t(result);
    return DOS_OK;
}

uint16_t duplicateHandle(uint16_t handle, uint16_t& newHandle) {
    JobFileTable table = currentTable();
    if (handle >= table.size || !validIndex(table.entries[handle])) return ERROR_INVALID_HANDLE;
    return bindHandle(table.entries[handle], newHandle);
}

uint16_t forceDuplicateHandle(uint16_t handle, uint16_t target) {
    JobFileTable table = currentTable();
    if (handle >= table.size || !validIndex(table.entries[handle]) || target >= table.size)
        return ERROR_INVALID_HANDLE;
    if (handle == target) return DOS_OK;
    uint8_t index = table.entries[handle];
    if (validIndex(table.entries[target])) release(table.entries[target]);
    table.entries[target] = index;
    ++systemFiles[index].references;
    return DOS_OK;
}

uint16_t getDeviceInformation(uint16_t handle, uint16_t& info) {
    SystemFile* file = fileOfHandle(handle);
    if (!file) return ERROR_INVALID_HANDLE;
    info = file->deviceInfo;
    if (file->kind == FileKind::Device) info = uint16_t((info & ~DEVICE_INFO_EOF) |
                                                        (deviceInformationWord(file->device) &
                                                         DEVICE_INFO_EOF));
    return DOS_OK;
}

uint16_t setDeviceInformation(uint16_t handle, uint16_t info) {
    SystemFile* file = fileOfHandle(handle);
    if (!file) return ERROR_INVALID_HANDLE;
    if (file->kind != FileKind::Device) return ERROR_INVALID_FUNCTION;
    if (info & 0xFF00) return ERROR_INVALID_DATA;
    // Only the binary (raw) bit is the caller's to change.
    file->deviceInfo = uint16_t((file->deviceInfo & ~DEVICE_INFO_RAW) | (info & DEVICE_INFO_RAW));
    return DOS_OK;
}

void inheritHandles(uint16_t parentPsp, uint16_t childPsp) {
    JobFileTable parent = tableOf(parentPsp);
    JobFileTable child = tableOf(childPsp);
    for (uint16_t h = 0; h < child.size; ++h) {
        uint8_t index = h < parent.size ? parent.entries[h] : JFT_CLOSED;
        if (validIndex(index) && !(systemFiles[index].openMode & OPEN_NO_INHERIT)) {
            // A child may run in a copy of this process sharing the host offset, so the
            // position must be real before it starts.
            if (systemFiles[index].kind == FileKind::File) settlePosition(systemFiles[index]);
            child.entries[h] = index;
            ++systemFiles[index].references;
        } else {
            child.entries[h] = JFT_CLOSED;
        }
    }
}

void closeAllHandles(uint16_t psp) {
    JobFileTable table = tableOf(psp);
    for (uint16_t h = 0; h < table.size; ++h) {
        if (table.entries[h] == JFT_CLOSED) continue;
        release(table.entries[h]);
        table.entries[h] = JFT_CLOSED;
    }
}

void initialiseStandardHandles(uint16_t psp) {
    resetParkedFiles();
    for (SystemFile& file : systemFiles) {
        if (file.kind == FileKind::File && file.hostFd >= 0) close(file.hostFd);
        file = SystemFile{};
    }
    JobFileTable table = tableOf(psp);
    for (uint16_t h = 0; h < table.size; ++h) table.entries[h] = JFT_CLOSED;
    struct Standard {
        DeviceId device;
        int hostFd;
    };
    // In this order, so that handle n is system file n.
    constexpr Standard STANDARD[] = {
        {DeviceId::Console, 0}, {DeviceId::Console, 1}, {DeviceId::Console, 2},
        {DeviceId::Serial1, -1}, {DeviceId::Printer1, -1},
    };
    for (uint16_t h = 0; h < std::size(STANDARD) && h < table.size; ++h) {
        fillDeviceEntry(systemFiles[h], STANDARD[h].device, 2, STANDARD[h].hostFd);
        systemFiles[h].references = 1;
        table.entries[h] = uint8_t(h);
    }
}

}  // namespace kernel

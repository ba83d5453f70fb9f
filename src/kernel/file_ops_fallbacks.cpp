// Temporary stand-ins, weak so that the real definitions win as soon as they are linked: the
// errno table, the code page, the handle table, the device lookup and the clock, which the
// file services call. To be removed once those parts are in the tree.
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "clock.h"
#include "country.h"
#include "memory.h"  // before critical_error.h, which uses FarPointer
#include "critical_error.h"
#include "dos_errors.h"
#include "devices.h"
#include "handles.h"

namespace kernel {

#define FALLBACK __attribute__((weak))

FALLBACK uint16_t dosErrorFromErrno(int hostErrno, uint16_t notFound) {
    switch (hostErrno) {
    case ENOENT: return notFound;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EISDIR: case EEXIST: case ENOTEMPTY: case ELOOP:
    case EXDEV: case EROFS: return ERROR_ACCESS_DENIED;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC: return ERROR_HANDLE_DISK_FULL;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_GENERAL_FAILURE;
    }
}

FALLBACK uint8_t upcase(uint8_t ch) { return ch >= 'a' && ch <= 'z' ? uint8_t(ch - 32) : ch; }
FALLBACK int unicodeToCodePage(uint32_t codePoint) { return codePoint < 0x80 ? int(codePoint) : -1; }
FALLBACK uint32_t codePageToUnicode(uint8_t ch) { return ch < 0x80 ? ch : 0xFFFD; }
FALLBACK uint16_t activeCodePage() { return 437; }

FALLBACK SystemFile systemFiles[SYSTEM_FILE_ENTRIES];

FALLBACK int allocateSystemFile() {
    for (uint16_t i = 0; i < SYSTEM_FILE_ENTRIES; ++i)
        if (systemFiles[i].kind == FileKind::Free && systemFiles[i].references == 0) return i;
    return -1;
}
FALLBACK uint16_t bindHandle(int index, uint16_t& handle) {
    systemFiles[index].references = 1;
    handle = uint16_t(index + 5);
    return DOS_OK;
}
FALLBACK SystemFile* fileOfHandle(uint16_t handle) {
    if (handle < 5 || handle - 5 >= SYSTEM_FILE_ENTRIES) return nullptr;
    SystemFile* f = &systemFiles[handle - 5];
    return f->kind == FileKind::Free ? nullptr : f;
}
FALLBACK uint16_t closeHandle(uint16_t handle) {
    SystemFile* f = fileOfHandle(handle);
    if (!f) return ERROR_INVALID_HANDLE;
    if (f->hostFd >= 0) close(f->hostFd);
    *f = SystemFile{};
    return DOS_OK;
}
FALLBACK uint16_t readHandle(uint16_t handle, uint8_t* buffer, uint16_t count, uint16_t& done) {
    SystemFile* f = fileOfHandle(handle);
    if (!f) return ERROR_INVALID_HANDLE;
    ssize_t n = read(f->hostFd, buffer, count);
    if (n < 0) return ERROR_READ_FAULT;
    done = uint16_t(n);
    return DOS_OK;
}
FALLBACK uint16_t writeHandle(uint16_t handle, const uint8_t* buffer, uint16_t count,
                              uint16_t& done) {
    SystemFile* f = fileOfHandle(handle);
    if (!f) return ERROR_INVALID_HANDLE;
    if ((f->openMode & OPEN_ACCESS_MASK) == 0) return ERROR_ACCESS_DENIED;
    if (f->readOnlyDrive) return ERROR_WRITE_PROTECT;
    ssize_t n = write(f->hostFd, buffer, count);
    if (n < 0) return ERROR_WRITE_FAULT;
    done = uint16_t(n);
    return DOS_OK;
}

FALLBACK bool findDevice(const char* name, DeviceId& id) { return false; }
FALLBACK uint16_t openDevice(DeviceId id, uint8_t mode, uint16_t& handle) {
    return ERROR_FILE_NOT_FOUND;
}

// The default handler's answer: Fail.
FALLBACK uint16_t criticalError(uint8_t drive, bool write, uint8_t area, uint8_t errorCode,
                                const DeviceId* device) {
    return ERROR_FAIL_I24;
}

FALLBACK DosDateTime currentDateTime() {
    time_t t = time(nullptr);
    struct tm local;
    localtime_r(&t, &local);
    DosDateTime now;
    now.year = uint16_t(local.tm_year + 1900);
    now.month = uint8_t(local.tm_mon + 1);
    now.day = uint8_t(local.tm_mday);
    now.hour = uint8_t(local.tm_hour);
    now.minute = uint8_t(local.tm_min);
    now.second = uint8_t(local.tm_sec);
    return now;
}

}  // namespace kernel

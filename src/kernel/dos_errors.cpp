// The one mapping from host errno values to the DOS error codes programs expect.
#include "kernel/dos_errors.h"

#include <cerrno>

namespace kernel {

namespace {

struct ErrnoMapping {
    int hostErrno;
    uint16_t dosError;
};

// ENOENT is not here: the caller says whether a missing file or a missing path was meant.
// ELOOP and EXDEV come from lookups confined beneath a drive's folder (a symlink leading out
// of it), so they read as a path that is not there; a rename across host file systems that
// must say "not same device" maps EXDEV itself.
constexpr ErrnoMapping ERRNO_TO_DOS[] = {
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ENAMETOOLONG, ERROR_PATH_NOT_FOUND},
    {ELOOP, ERROR_PATH_NOT_FOUND},
    {EXDEV, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {ENOTEMPTY, ERROR_ACCESS_DENIED},
    {EEXIST, ERROR_FILE_EXISTS},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EROFS, ERROR_WRITE_PROTECT},
    {ENOSPC, ERROR_HANDLE_DISK_FULL},
    {EDQUOT, ERROR_HANDLE_DISK_FULL},
    {EFBIG, ERROR_HANDLE_DISK_FULL},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EAGAIN, ERROR_SHARING_VIOLATION},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EIO, ERROR_GENERAL_FAILURE},
    {ENXIO, ERROR_NOT_READY},
    {ENODEV, ERROR_NOT_READY},
    {ENOMEDIUM, ERROR_NOT_READY},
};

}  // namespace

uint16_t dosErrorFromErrno(int hostErrno, uint16_t notFound) {
    if (hostErrno == ENOENT) return notFound;
    for (const ErrnoMapping& mapping : ERRNO_TO_DOS)
        if (mapping.hostErrno == hostErrno) return mapping.dosError;
    return ERROR_ACCESS_DENIED;   // what DOS answers for a refusal it cannot name
}

}  // namespace kernel

// The whole-transfer loops and the owned descriptor's close.
#include "base/host_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// Repeats step (one read or write of the bytes left at `done`) until all size bytes are moved,
// it moves nothing, or it fails with anything but EINTR.
template <typename Step>
HostTransfer transferAll(size_t size, Step step) {
    HostTransfer transfer;
    while (transfer.done < size) {
        ssize_t n = step(transfer.done, size - transfer.done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) transfer.error = errno;
        if (n <= 0) break;
        transfer.done += size_t(n);
    }
    return transfer;
}

}  // namespace

HostTransfer hostWriteAll(int fd, const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return transferAll(size,
                       [&](size_t done, size_t left) { return write(fd, bytes + done, left); });
}

HostTransfer hostReadAll(int fd, void* buffer, size_t size) {
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    return transferAll(size,
                       [&](size_t done, size_t left) { return read(fd, bytes + done, left); });
}

HostTransfer hostReadAllAt(int fd, void* buffer, size_t size, off_t offset) {
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    return transferAll(size, [&](size_t done, size_t left) {
        return pread(fd, bytes + done, left, offset + off_t(done));
    });
}

void OwnedFd::reset(int fd) {
    if (fd_ >= 0 && fd_ != fd) close(fd_);
    fd_ = fd;
}

// Host descriptor I/O written once for every layer: whole reads and writes that go on after a
// signal interrupts them, and a descriptor that closes itself.
#pragma once

#include <sys/types.h>

#include <cstddef>

// What a whole transfer did: the bytes moved, and the errno that stopped it early (0 when the
// transfer completed or, for reads, the end of the file was reached).
struct HostTransfer {
    size_t done = 0;
    int error = 0;
};

// Writes all of data unless an error (or a write of nothing) stops it; EINTR is retried.
HostTransfer hostWriteAll(int fd, const void* data, size_t size);
// Reads until size bytes, the end of the file or an error; EINTR is retried.
HostTransfer hostReadAll(int fd, void* buffer, size_t size);
// hostReadAll at a file offset (pread), leaving the descriptor's position alone.
HostTransfer hostReadAllAt(int fd, void* buffer, size_t size, off_t offset);

// An owned host descriptor: closed when it goes out of scope, moved but never copied.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the descriptor held (if any) and holds fd instead.
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

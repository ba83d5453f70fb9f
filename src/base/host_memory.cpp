// The program's operator new and delete over malloc and free, with the reserve that keeps a
// failed host allocation from aborting the process (the library's would throw, and without
// exceptions that is an abort).
#include "base/host_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "base/allocation_failure.h"

namespace {

// Address space is what runs out under a limit such as ulimit -v: the reserve holds some
// that is never touched (it costs no memory), enough for malloc to map a fresh arena piece.
constexpr size_t RESERVE_SIZE = size_t(4) << 20;

std::atomic<void*> reserve{nullptr};
std::atomic<bool> ranShort{false};
HostMemoryExhaustedHook exhaustedHook = nullptr;

[[noreturn]] void exhausted() {
    if (exhaustedHook) exhaustedHook();
    static const char text[] = "Out of memory error.\r\n";
    ssize_t ignored = write(2, text, sizeof text - 1);
    (void)ignored;
    _exit(HOST_EXIT_NO_MEMORY);
}

// One try; the injected failures count here.
void* tryAllocate(size_t size, size_t alignment) {
    if (hostAllocationFailureInjected()) return nullptr;
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    void* block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

// For the allocations that may not fail: the reserve goes first, then the process.
void* allocate(size_t size, size_t alignment) {
    for (;;) {
        if (void* block = tryAllocate(size, alignment)) return block;
        void* held = reserve.exchange(nullptr);
        if (held == nullptr) exhausted();
        munmap(held, RESERVE_SIZE);
        ranShort = true;
    }
}

}  // namespace

bool reserveHostMemory() {
    if (reserve.load() != nullptr) return true;
    void* held = mmap(nullptr, RESERVE_SIZE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                      -1, 0);
    if (held == MAP_FAILED) return false;
    void* expected = nullptr;
    if (!reserve.compare_exchange_strong(expected, held)) munmap(held, RESERVE_SIZE);
    return true;
}

bool hostMemoryRanShort() {
    if (!ranShort.exchange(false)) return false;
    reserveHostMemory();
    return true;
}

void setHostMemoryExhaustedHook(HostMemoryExhaustedHook hook) { exhaustedHook = hook; }

// Every form of the global operators, so that none of the library's is linked beside them.
void* operator new(size_t size) { return allocate(size, 0); }
void* operator new[](size_t size) { return allocate(size, 0); }
void* operator new(size_t size, std::align_val_t alignment) {
    return allocate(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return allocate(size, size_t(alignment));
}
// The non-throwing forms report a failure to their caller, which has a way on (SORT spills to
// disk); the reserve is kept for the others.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return tryAllocate(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return tryAllocate(size, 0); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return tryAllocate(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return tryAllocate(size, size_t(alignment));
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}

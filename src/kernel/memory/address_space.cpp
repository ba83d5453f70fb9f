// The DOS machine's address space: allocated once, page-aligned and zeroed, before anything
// else runs, so that the CPU engine can map the very same bytes.
#include "kernel/memory/address_space.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "base/host_memory.h"
#include "kernel/memory/extended_memory.h"

namespace kernel {

static_assert(MEMORY_SIZE % 4096 == 0, "the CPU maps whole pages");
static_assert(MEMORY_SIZE + GUARD_SIZE <= 2 * ONE_MEGABYTE,
              "the smallest host allocation holds the guard");
static_assert(linearAddress(0xFFFF, 0xFFFF) + 0xFFFF < MEMORY_SIZE + GUARD_SIZE,
              "the guard holds the longest record at the highest far pointer");

namespace {

uint32_t megabytesMapped = 0;
bool limited = false;

// The most extended memory room to ask for: under a limit on the process's address space
// (ulimit -v) at most half of it, so that the shell's own memory and the CPU engine's have the
// other half.
uint32_t largestRoom() {
    rlimit limit;
    uint32_t megabytes = MAX_EXTENDED_MEGABYTES;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return megabytes;
    limited = true;
    while (megabytes > 1 && (rlim_t(megabytes) + 1) * ONE_MEGABYTE > limit.rlim_cur / 2)
        megabytes /= 2;
    return megabytes;
}

// Room for the largest machine: the pages are backed only once something writes them. Where
// the host refuses that much, the largest room it gives, halving.
uint8_t* mapAddressSpace() {
    for (uint32_t megabytes = largestRoom(); megabytes >= 1; megabytes /= 2) {
        void* bytes = mmap(nullptr, ONE_MEGABYTE + megabytes * ONE_MEGABYTE,
                           PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                           -1, 0);
        if (bytes == MAP_FAILED) continue;
        megabytesMapped = megabytes;
        return static_cast<uint8_t*>(bytes);
    }
    static const char text[] = "kelvash: no memory for the DOS address space\n";
    ssize_t ignored = write(2, text, sizeof text - 1);
    (void)ignored;
    _exit(HOST_EXIT_NO_MEMORY);
}

}  // namespace

uint8_t* memory = mapAddressSpace();

uint32_t extendedMegabytesMapped() { return megabytesMapped; }
bool addressSpaceLimited() { return limited; }

}  // namespace kernel

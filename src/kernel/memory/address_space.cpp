// The DOS machine's address space: allocated once, page-aligned and zeroed, before anything
// else runs, so that the CPU engine can map the very same bytes.
#include "kernel/memory/address_space.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>

#include "kernel/memory/extended_memory.h"

namespace kernel {

static_assert(MEMORY_SIZE % 4096 == 0, "the CPU maps whole pages");

namespace {

// Room for the largest machine: the pages are backed only once something writes them.
uint8_t* mapAddressSpace() {
    void* bytes = mmap(nullptr, ONE_MEGABYTE + MAX_EXTENDED_MEGABYTES * ONE_MEGABYTE,
                       PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (bytes == MAP_FAILED) {
        std::fputs("kelvash: no memory for the DOS address space\n", stderr);
        std::abort();
    }
    return static_cast<uint8_t*>(bytes);
}

}  // namespace

uint8_t* memory = mapAddressSpace();

}  // namespace kernel

// Fuzz target: the kernel's services called with random registers and memory, as a hostile
// program would: INT 21h above all, and the BIOS (10h, 15h, 16h, 1Ah) and multiplex (2Fh)
// services. An input is up to four calls of 20 bytes each (the service, which of DS and ES
// point at the data block, then AX BX CX DX SI DI BP DS ES), then the data block's bytes.
// Every call must stay inside the DOS address space whatever the registers say: the 64 KB
// beyond FFFF:FFFF (extended memory, which only INT 15h may move data to) are made
// inaccessible while any other service runs, so that a read or write there faults.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/mman.h>

#include "fuzz_kernel_machine.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/memory/arena.h"
#include "kernel/services/native_services.h"

using namespace kernel;

namespace {

constexpr size_t CALL_BYTES = 20;
constexpr int CALLS_PER_INPUT = 4;
constexpr uint16_t DATA_PARAGRAPHS = 0x100;   // 4 KB

constexpr uint32_t BEYOND_START = 0x110000;   // the first byte past FFFF:FFFF's reach
constexpr uint32_t BEYOND_BYTES = 0x10000;     // as far as FFFF:FFFF plus FFFFh can reach

uint16_t word(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }

void guardBeyond(bool on) {
    mprotect(memory + BEYOND_START, BEYOND_BYTES, on ? PROT_NONE : PROT_READ | PROT_WRITE);
}

void callService(uint8_t which, Registers& r) {
    switch (which % 12) {
    case 0: int10(r); break;
    case 1: int16(r); break;
    case 2: int2f(r); break;
    case 3:
        // The BIOS wait (86h) waits as long as asked, up to 71 minutes: at most 65 ms here.
        if (high(r.ax) == 0x86) r.cx = 0;
        int15(r);
        break;
    case 4: int1a(r); break;
    default:
        // EXEC's load-and-run would start whatever a name points at in the CPU; the load
        // alone (4B01h) and the overlay load are the parts that read registers and memory.
        if (high(r.ax) == 0x4B && low(r.ax) == 0x00) setLow(r.ax, 0x01);
        int21(r);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bootFuzzMachine();
    // A file longer than any one read, for reads and writes of a whole segment.
    writeFuzzFile(fuzzFolders().c + "/big.bin", std::string(0x11000, 'b'));
    uint16_t block = 0, largest = 0;
    if (allocateMemory(DATA_PARAGRAPHS, block, largest) != 0) std::abort();
    size_t calls = 0;
    while (calls < CALLS_PER_INPUT && (calls + 1) * CALL_BYTES <= size) ++calls;
    size_t dataStart = calls * CALL_BYTES;
    size_t dataBytes = std::min<size_t>(size - dataStart, DATA_PARAGRAPHS * 16u);
    std::memcpy(hostAddress(block, 0), data + dataStart, dataBytes);
    for (size_t i = 0; i < calls; ++i) {
        const uint8_t* c = data + i * CALL_BYTES;
        Registers r;
        r.ax = word(c + 2);
        r.bx = word(c + 4);
        r.cx = word(c + 6);
        r.dx = word(c + 8);
        r.si = word(c + 10);
        r.di = word(c + 12);
        r.bp = word(c + 14);
        r.ds = c[1] & 1 ? block : word(c + 16);
        r.es = c[1] & 2 ? block : word(c + 18);
        bool guarded = c[0] % 12 != 3;
        if (guarded) guardBeyond(true);
        callService(c[0], r);
        if (guarded) guardBeyond(false);
    }
    shutdownMachine();
    return 0;
}

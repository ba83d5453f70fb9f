// Extended memory and the A20 gate. The array behind `memory` is reserved for the largest
// machine at start-up; pages nobody touches stay unbacked, so a larger machine costs only what
// its programs use. The CPU engine maps the part the configuration allows.
#include "kernel/memory/extended_memory.h"

#include <sys/mman.h>

#include <cstring>

#include "kernel/cpu/cpu.h"
#include "kernel/memory/address_space.h"

namespace kernel {

namespace {

uint32_t extendedMegabytes = DEFAULT_EXTENDED_MEGABYTES;
bool gateOpen = false;

// The keyboard controller: a command written to 64h that expects its data byte on 60h, and the
// answer to D0h waiting to be read from 60h.
uint8_t pendingCommand = 0;
bool outputReady = false;
uint8_t outputByte = 0;

uint8_t controllerOutputPort() { return uint8_t(0x01 | (gateOpen ? 0x02 : 0)); }

}  // namespace

void configureExtendedMemory(uint32_t megabytes) {
    if (megabytes < 1) megabytes = 1;
    if (megabytes > extendedMegabytesMapped()) megabytes = extendedMegabytesMapped();
    extendedMegabytes = megabytes;
    mapCpuMemory();
}

uint32_t extendedKilobytes() { return extendedMegabytes * 1024; }
uint32_t memoryTop() { return ONE_MEGABYTE + extendedMegabytes * ONE_MEGABYTE; }

void initialiseExtendedMemory() {
    // A second boot in one process (the tests) starts from zeroed memory too; dropping the
    // pages is cheaper than clearing them and leaves them unbacked again.
    static bool booted = false;
    if (booted)
        madvise(memory + HIGH_MEMORY_END, ONE_MEGABYTE * extendedMegabytesMapped() - 0x10000,
                MADV_DONTNEED);
    booted = true;
    pendingCommand = 0;
    outputReady = false;
    setA20(false);
}

bool a20Enabled() { return gateOpen; }

void setA20(bool enabled) {
    if (enabled == gateOpen) return;
    gateOpen = enabled;
    setCpuA20(enabled);
}

uint8_t* linearBytes(uint32_t address, uint32_t length) {
    uint32_t top = memoryTop();
    if (address > top || length > top - address) return nullptr;
    return memory + address;
}

bool a20PortIn(uint16_t port, uint8_t& value) {
    switch (port) {
    case 0x92:
        value = gateOpen ? 0x02 : 0x00;
        return true;
    case 0x64:   // status: output buffer full when an answer waits; never busy
        value = uint8_t(0x14 | (outputReady ? 0x01 : 0));
        return true;
    case 0x60:
        if (!outputReady) return false;   // the keyboard's own data port otherwise
        outputReady = false;
        value = outputByte;
        return true;
    default:
        return false;
    }
}

bool a20PortOut(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x92:   // bit 0 would reset the machine: there is nothing to reset to
        setA20(value & 0x02);
        return true;
    case 0x64:
        pendingCommand = 0;
        switch (value) {
        case 0xD0: outputByte = controllerOutputPort(); outputReady = true; break;
        case 0xD1: pendingCommand = 0xD1; break;
        case 0xDD: setA20(false); break;
        case 0xDF: setA20(true); break;
        default: break;   // other controller commands (reset pulses, self tests) do nothing
        }
        return true;
    case 0x60:
        if (pendingCommand != 0xD1) return false;
        pendingCommand = 0;
        setA20(value & 0x02);
        return true;
    default:
        return false;
    }
}

}  // namespace kernel

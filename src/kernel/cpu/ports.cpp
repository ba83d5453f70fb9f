// Port dispatch for IN and OUT: the timer and interrupt controller, the A20 gate, the video
// adapter (the console's); the speaker's and palette's writes have no effect here.
#include "kernel/cpu/ports.h"

#include "kernel/console/console.h"
#include "kernel/cpu/timer.h"
#include "kernel/memory/extended_memory.h"

namespace kernel {

namespace {

uint8_t byteIn(uint16_t port) {
    uint8_t value = 0;
    if (a20PortIn(port, value)) return value;
    if (videoPortIn(port, value)) return value;
    switch (port) {
    case 0x20: case 0x21: case 0xA0: case 0xA1: return picPortIn(port);
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x61: return pitPortIn(port);
    default: return 0;
    }
}

void byteOut(uint16_t port, uint8_t value) {
    if (a20PortOut(port, value)) return;
    videoPortOut(port, value);
    switch (port) {
    case 0x20: case 0x21: case 0xA0: case 0xA1: picPortOut(port, value); break;
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x61: pitPortOut(port, value); break;
    default: break;
    }
}

}  // namespace

uint32_t portIn(uint16_t port, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value |= uint32_t(byteIn(uint16_t(port + i))) << (8 * i);
    return value;
}

void portOut(uint16_t port, int size, uint32_t value) {
    for (int i = 0; i < size; ++i) byteOut(uint16_t(port + i), uint8_t(value >> (8 * i)));
}

}  // namespace kernel

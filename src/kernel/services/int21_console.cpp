// INT 21h 01h-0Ch: character input and output over standard input and output, the AUX and
// PRN handles, and 0Ch's flush-then-read.
#include "kernel/console/console.h"
#include "kernel/files/handles.h"
#include "kernel/services/native_services.h"

namespace kernel {

namespace {

constexpr uint16_t AUX_HANDLE = 3;
constexpr uint16_t PRN_HANDLE = 4;

void writeByteTo(uint16_t handle, uint8_t ch) {
    uint16_t done = 0;
    writeHandle(handle, &ch, 1, done);
}

uint8_t readByteFrom(uint16_t handle) {
    uint8_t ch = 0x1A;
    uint16_t done = 0;
    if (readHandle(handle, &ch, 1, done) != 0 || done == 0) return 0x1A;
    return ch;
}

void characterFunction(Registers& r, uint8_t function) {
    switch (function) {
    case 0x01:   // read with echo
        setLow(r.ax, consoleReadChar(true, true));
        break;
    case 0x02:   // write character
        consoleWriteChar(low(r.dx), true);
        setLow(r.ax, low(r.dx));
        break;
    case 0x03:   // AUX input
        setLow(r.ax, readByteFrom(AUX_HANDLE));
        break;
    case 0x04:   // AUX output
        writeByteTo(AUX_HANDLE, low(r.dx));
        break;
    case 0x05:   // printer output
        writeByteTo(PRN_HANDLE, low(r.dx));
        break;
    case 0x06:   // direct console I/O
        if (low(r.dx) == 0xFF) {
            uint8_t ch = 0;
            bool ready = consoleDirectInput(ch);
            setLow(r.ax, ready ? ch : 0);
            r.flags = ready ? uint16_t(r.flags & ~FLAG_ZERO) : uint16_t(r.flags | FLAG_ZERO);
        } else {
            consoleWriteChar(low(r.dx), false);
            setLow(r.ax, low(r.dx));
        }
        break;
    case 0x07:   // raw input without echo
        setLow(r.ax, consoleReadChar(false, false));
        break;
    case 0x08:   // input without echo, Ctrl-C checked
        setLow(r.ax, consoleReadChar(false, true));
        break;
    case 0x09:   // write '$'-terminated string
        consoleWriteString(hostAddress(r.ds, r.dx), countInMemory(r.ds, r.dx, 0xFFFF));
        setLow(r.ax, '$');
        break;
    case 0x0A:   // buffered line input
        consoleReadLine(hostAddress(r.ds, r.dx), bytesToEnd(r.ds, r.dx));
        break;
    case 0x0B:   // input status
        setLow(r.ax, consoleCharReady() ? 0xFF : 0x00);
        break;
    default:
        break;
    }
}

}  // namespace

void int21Console(Registers& r) {
    uint8_t function = high(r.ax);
    if (function == 0x0C) {
        // Flush the type-ahead, then the input function in AL (others only flush).
        flushKeyboard();
        uint8_t then = low(r.ax);
        if (then == 0x01 || then == 0x06 || then == 0x07 || then == 0x08 || then == 0x0A)
            characterFunction(r, then);
        else
            setLow(r.ax, 0);
        return;
    }
    characterFunction(r, function);
}

}  // namespace kernel

// BIOS services programs commonly use: INT 11h equipment, INT 12h memory size, INT 16h
// keyboard, INT 1Ah clock (INT 10h video is bios_video.cpp).
#include "kernel/clock/clock.h"
#include "kernel/console/console.h"
#include "kernel/memory/bios_data.h"
#include "kernel/services/native_services.h"

namespace kernel {

namespace {

uint8_t bcd(unsigned value) { return uint8_t((value / 10) << 4 | (value % 10)); }

}  // namespace

RegisterSet biosNeeds(uint16_t) { return REG_AX | REG_BX | REG_CX | REG_DX | REG_FLAGS; }

// 00h also clears the midnight flag in the BIOS data, a page that never holds code.
bool int1aRegisterOnly(uint16_t ax) {
    return high(ax) == 0x00 || high(ax) == 0x02 || high(ax) == 0x04;
}

void int11(Registers& r) { r.ax = readWord(BIOS_DATA_SEGMENT, BIOS_EQUIPMENT); }

void int12(Registers& r) { r.ax = readWord(BIOS_DATA_SEGMENT, BIOS_MEMORY_SIZE); }

void int16(Registers& r) {
    switch (high(r.ax)) {
    case 0x00:   // read key
    case 0x10:
        r.ax = readKeyboard();
        break;
    case 0x01:   // key waiting: ZF clear and the key in AX
    case 0x11: {
        uint16_t key = 0;
        if (peekKeyboard(key)) {
            r.ax = key;
            r.flags &= uint16_t(~FLAG_ZERO);
        } else {
            r.flags |= FLAG_ZERO;
        }
        break;
    }
    case 0x02:   // shift flags
    case 0x12:
        setLow(r.ax, keyboardShiftFlags());
        break;
    default:
        break;
    }
}

void int1a(Registers& r) {
    switch (high(r.ax)) {
    case 0x00: {   // ticks since midnight, AL midnight passed
        uint32_t ticks = timerTicks();
        r.cx = uint16_t(ticks >> 16);
        r.dx = uint16_t(ticks);
        setLow(r.ax, readByte(BIOS_DATA_SEGMENT, BIOS_TIMER_OVERFLOW));
        writeByte(BIOS_DATA_SEGMENT, BIOS_TIMER_OVERFLOW, 0);
        break;
    }
    case 0x02: {   // real-time clock time in BCD
        DosDateTime now = currentDateTime();
        setHigh(r.cx, bcd(now.hour));
        setLow(r.cx, bcd(now.minute));
        setHigh(r.dx, bcd(now.second));
        setLow(r.dx, 0);
        setCarry(r, false);
        break;
    }
    case 0x04: {   // real-time clock date in BCD
        DosDateTime now = currentDateTime();
        setHigh(r.cx, bcd(now.year / 100));
        setLow(r.cx, bcd(now.year % 100));
        setHigh(r.dx, bcd(now.month));
        setLow(r.dx, bcd(now.day));
        setCarry(r, false);
        break;
    }
    default:
        break;
    }
}

}  // namespace kernel

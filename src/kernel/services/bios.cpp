// BIOS services programs commonly use: INT 10h video (mode, cursor, scrolling, characters,
// teletype), INT 11h equipment, INT 12h memory size, INT 16h keyboard, INT 1Ah clock.
#include "kernel/clock/clock.h"
#include "kernel/console/console.h"
#include "kernel/memory/bios_data.h"
#include "kernel/services/native_services.h"

namespace kernel {

namespace {

// Mode 3, 80x25 colour text, is the only mode; setting any mode clears the screen.
constexpr uint8_t TEXT_MODE = 0x03;

uint8_t bcd(unsigned value) { return uint8_t((value / 10) << 4 | (value % 10)); }

}  // namespace

void int10(Registers& r) {
    switch (high(r.ax)) {
    case 0x00:   // set video mode
        writeByte(BIOS_DATA_SEGMENT, BIOS_VIDEO_MODE, TEXT_MODE);
        if (!(low(r.ax) & 0x80)) clearScreen(0x07);
        break;
    case 0x01:   // cursor shape
        setCursorShape(high(r.cx), low(r.cx));
        break;
    case 0x02:   // set cursor position (page in BH: only page 0 is shown)
        if (high(r.bx) == 0) setCursorPosition(high(r.dx), low(r.dx));
        break;
    case 0x03: {   // get cursor position and shape
        uint8_t row = 0, column = 0, start = 0, end = 0;
        getCursorPosition(row, column);
        getCursorShape(start, end);
        r.dx = uint16_t(row << 8 | column);
        r.cx = uint16_t(start << 8 | end);
        break;
    }
    case 0x05:   // select page: page 0 only
        break;
    case 0x06:   // scroll up
    case 0x07:   // scroll down
        scrollWindow(high(r.ax) == 0x06, low(r.ax), high(r.bx), high(r.cx), low(r.cx),
                     high(r.dx), low(r.dx));
        break;
    case 0x08:   // character and attribute at the cursor: the model keeps no cells
        r.ax = 0x0720;
        break;
    case 0x09:   // write character and attribute, CX times, cursor unmoved
    case 0x0A: {  // write character, CX times
        uint8_t row = 0, column = 0;
        getCursorPosition(row, column);
        uint16_t columns = screenColumns();
        uint16_t count = r.cx;
        if (column + count > columns) count = uint16_t(columns > column ? columns - column : 0);
        uint8_t ch = low(r.ax);
        for (uint16_t i = 0; i < count; ++i) screenWriteChar(ch >= 0x20 || ch == 0 ? ch : ' ');
        setCursorPosition(row, column);
        break;
    }
    case 0x0E:   // teletype output
        screenWriteChar(low(r.ax));
        break;
    case 0x0F:   // video mode: AL mode, AH columns, BH page
        setLow(r.ax, readByte(BIOS_DATA_SEGMENT, BIOS_VIDEO_MODE));
        setHigh(r.ax, uint8_t(screenColumns()));
        setHigh(r.bx, 0);
        break;
    case 0x11:   // character generator: report the rows the screen has
        if (low(r.ax) == 0x30) {
            r.cx = readWord(BIOS_DATA_SEGMENT, BIOS_CHARACTER_HEIGHT);
            setLow(r.dx, uint8_t(screenRows() - 1));
        }
        break;
    case 0x12:   // alternate select: EGA/VGA information
        if (low(r.bx) == 0x10) {
            r.bx = 0x0003;   // colour, 256 KB
            r.cx = 0x0009;
        }
        break;
    case 0x1A:   // display combination: VGA with colour display
        if (low(r.ax) == 0x00) {
            setLow(r.ax, 0x1A);
            r.bx = 0x0008;
        }
        break;
    default:
        break;
    }
}

RegisterSet biosNeeds(uint16_t) { return REG_AX | REG_BX | REG_CX | REG_DX | REG_FLAGS; }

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

// INT 10h, the BIOS video services, over the console's text screen: registers in, the
// screen's answers out.
#include "kernel/console/console.h"
#include "kernel/memory/bios_data.h"
#include "kernel/services/native_services.h"

namespace kernel {

void int10(Registers& r) {
    switch (high(r.ax)) {
    case 0x00:   // set video mode
        videoSetMode(low(r.ax));
        break;
    case 0x01:   // cursor shape
        setCursorShape(high(r.cx), low(r.cx));
        break;
    case 0x02:   // set cursor position
        videoSetCursor(high(r.bx), high(r.dx), low(r.dx));
        break;
    case 0x03: {   // get cursor position and shape
        uint8_t row = 0, column = 0, start = 0, end = 0;
        videoGetCursor(high(r.bx), row, column);
        getCursorShape(start, end);
        r.dx = uint16_t(row << 8 | column);
        r.cx = uint16_t(start << 8 | end);
        break;
    }
    case 0x05:   // select the active page
        videoSelectPage(low(r.ax));
        break;
    case 0x06:   // scroll up
    case 0x07:   // scroll down
        videoScroll(high(r.ax) == 0x06, low(r.ax), high(r.bx), high(r.cx), low(r.cx),
                    high(r.dx), low(r.dx));
        break;
    case 0x08:   // character and attribute at the cursor
        r.ax = videoReadCell(high(r.bx));
        break;
    case 0x09:   // write character and attribute, CX times, cursor unmoved
    case 0x0A:   // write character, CX times
        videoWriteCells(high(r.bx), low(r.ax), low(r.bx), r.cx, high(r.ax) == 0x09);
        break;
    case 0x0E:   // teletype output
        videoTeletype(low(r.ax));
        break;
    case 0x0F:   // video mode: AL mode, AH columns, BH page
        setLow(r.ax, readByte(BIOS_DATA_SEGMENT, BIOS_VIDEO_MODE));
        setHigh(r.ax, uint8_t(screenColumns()));
        setHigh(r.bx, readByte(BIOS_DATA_SEGMENT, BIOS_ACTIVE_PAGE));
        break;
    case 0x10:   // palette and colour registers: nothing to do on a terminal
        if (low(r.ax) == 0x07 || low(r.ax) == 0x08) setHigh(r.bx, 0);
        break;
    case 0x11:   // character generator: the font's height decides the rows
        switch (low(r.ax)) {
        case 0x01: case 0x11: videoSetFont(14); break;
        case 0x02: case 0x12: videoSetFont(8); break;
        case 0x04: case 0x14: videoSetFont(16); break;
        case 0x30:
            r.cx = readWord(BIOS_DATA_SEGMENT, BIOS_CHARACTER_HEIGHT);
            setLow(r.dx, uint8_t(screenRows() - 1));
            break;
        default: break;
        }
        break;
    case 0x12:   // alternate select: EGA/VGA information, scan lines
        if (low(r.bx) == 0x10) {
            r.bx = 0x0003;   // colour, 256 KB
            r.cx = 0x0009;
        } else if (low(r.bx) == 0x30) {
            videoSelectScanLines(low(r.ax));
            setLow(r.ax, 0x12);
        }
        break;
    case 0x13: {   // write string at ES:BP
        uint16_t count = r.cx;
        const uint8_t* text = hostAddress(r.es, r.bp);
        uint32_t bytes = uint32_t(count) * ((low(r.ax) & 2) ? 2 : 1);
        if (linearAddress(r.es, r.bp) + bytes > MEMORY_SIZE) break;
        videoWriteString(low(r.ax), high(r.bx), low(r.bx), high(r.dx), low(r.dx), text, count);
        break;
    }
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

}  // namespace kernel

// The video adapter's ports: the CRTC index and data (cursor shape and location are live, the
// other registers read back as written) and the status register, whose retrace bits toggle so
// that programs waiting for a retrace go on.
#include "kernel/console/console.h"
#include "kernel/console/screen_state.h"

namespace kernel {
namespace {

constexpr uint8_t CRTC_CURSOR_START = 0x0A;
constexpr uint8_t CRTC_CURSOR_END = 0x0B;
constexpr uint8_t CRTC_CURSOR_HIGH = 0x0E;
constexpr uint8_t CRTC_CURSOR_LOW = 0x0F;

uint8_t retrace = 0;

uint16_t cursorOffset() {
    pullCursor();
    return uint16_t(screen.row * textScreen.columns + screen.column);
}

}  // namespace

bool videoPortIn(uint16_t port, uint8_t& value) {
    switch (port) {
    case 0x3D4: case 0x3B4:
        value = textScreen.crtcIndex;
        return true;
    case 0x3D5: case 0x3B5: {
        uint8_t index = textScreen.crtcIndex & 0x1F;
        if (index == CRTC_CURSOR_HIGH) value = uint8_t(cursorOffset() >> 8);
        else if (index == CRTC_CURSOR_LOW) value = uint8_t(cursorOffset());
        else if (index == CRTC_CURSOR_START) value = screen.cursorStart;
        else if (index == CRTC_CURSOR_END) value = screen.cursorEnd;
        else value = textScreen.crtc[index];
        return true;
    }
    case 0x3DA: case 0x3BA:
        // Bit 0 display disabled (any retrace), bit 3 vertical retrace.
        retrace ^= 0x09;
        value = retrace;
        return true;
    default:
        return false;
    }
}

void videoPortOut(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3D4: case 0x3B4:
        textScreen.crtcIndex = value;
        return;
    case 0x3D5: case 0x3B5: {
        uint8_t index = textScreen.crtcIndex & 0x1F;
        textScreen.crtc[index] = value;
        if (index == CRTC_CURSOR_START || index == CRTC_CURSOR_END) {
            uint8_t start = index == CRTC_CURSOR_START ? value : screen.cursorStart;
            uint8_t end = index == CRTC_CURSOR_END ? value : screen.cursorEnd;
            setCursorShape(start, end);
        } else if (index == CRTC_CURSOR_HIGH || index == CRTC_CURSOR_LOW) {
            uint16_t offset = cursorOffset();
            offset = index == CRTC_CURSOR_HIGH ? uint16_t((offset & 0xFF) | value << 8)
                                               : uint16_t((offset & 0xFF00) | value);
            if (textScreen.columns == 0) return;
            uint16_t row = uint16_t(offset / textScreen.columns);
            uint16_t column = uint16_t(offset % textScreen.columns);
            if (row < textScreen.rows) videoSetCursor(activePage(), uint8_t(row), uint8_t(column));
        }
        return;
    }
    default:
        return;
    }
}

}  // namespace kernel

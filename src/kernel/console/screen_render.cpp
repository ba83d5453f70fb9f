// The full-screen view: the terminal's alternate buffer drawn from the cells. Only cells that
// changed since the last drawing are written; colours become SGR (blink as a bright
// background), characters UTF-8. A terminal smaller than the screen shows the part around the
// cursor; a larger one leaves the rest blank.
#include <cstring>

#include "kernel/console/screen_state.h"
#include "kernel/console/terminal.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/bios_data.h"

namespace kernel {
namespace {

struct Render {
    bool active = false;
    int fd = -1;
    uint16_t terminalColumns = 80, terminalRows = 25;
    uint16_t top = 0, left = 0;            // the screen's cell at the terminal's top left
    uint32_t layout = 0;                   // size and page the drawing was made for
    int attribute = -1;                    // the SGR state of the terminal, -1 unknown
    int cursorLook = -1;                   // hidden, block or underline, -1 unknown
    int placedRow = -1, placedColumn = -1; // where the cursor was last put
};
Render render;
uint8_t drawn[VIDEO_BYTES];

// BIOS colours are in the order black, blue, green, cyan, red, magenta, brown, white.
constexpr uint8_t ANSI_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void putAttribute(HostOutput& out, uint8_t attribute) {
    unsigned foreground, background;
    bool underline = false;
    if (textScreen.mode == 7) {
        // Monochrome: normal, bright, reverse, invisible and underlined.
        uint8_t kind = attribute & 0x77;
        foreground = kind == 0x70 || kind == 0 ? 0 : (attribute & 8) ? 15 : 7;
        background = kind == 0x70 ? 7 : 0;
        underline = (attribute & 7) == 1;
    } else {
        foreground = attribute & 15;
        background = attribute >> 4;
    }
    unsigned fg = ANSI_COLOUR[foreground & 7] + ((foreground & 8) ? 90 : 30);
    unsigned bg = ANSI_COLOUR[background & 7] + ((background & 8) ? 100 : 40);
    hostPutSequence(out, underline ? "\x1b[0;4;%u;%um" : "\x1b[0;%u;%um", fg, bg);
}

// Keeps the cursor in the window: the window moves only when the cursor leaves it.
uint16_t windowStart(uint16_t current, uint16_t cursor, uint16_t size, uint16_t visible) {
    if (size <= visible) return 0;
    if (cursor >= current && cursor < current + visible && current + visible <= size)
        return current;
    int start = int(cursor) - visible / 2;
    if (start < 0) start = 0;
    if (start + visible > size) start = size - visible;
    return uint16_t(start);
}

void askTerminalSize() {
    uint16_t columns = 80, rows = 25;
    terminalWindowSize(render.fd, columns, rows);
    render.terminalColumns = columns;
    render.terminalRows = rows;
    render.layout = 0;
}

}  // namespace

void enterRenderedView(int fd) {
    render = Render{};
    render.fd = fd;
    render.active = true;
    askTerminalSize();
    alternateScreenOn = 1;
    HostOutput out;
    out.fd = fd;
    static constexpr char ENTER[] = "\x1b[?1049h\x1b[0m\x1b[2J";
    hostPut(out, ENTER, sizeof ENTER - 1);
    hostFlush(out);
}

void adoptRenderedView(int fd) {
    render = Render{};
    render.fd = fd;
    render.active = true;
    askTerminalSize();
}

void forgetRenderedView() { render.active = false; }

void leaveRenderedView() {
    if (!render.active) return;
    render.active = false;
    HostOutput out;
    out.fd = render.fd;
    static constexpr char LEAVE[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";
    hostPut(out, LEAVE, sizeof LEAVE - 1);
    hostFlush(out);
    alternateScreenOn = 0;
}

void renderResized() {
    if (!render.active) return;
    askTerminalSize();
    renderScreen(true);
}

void renderScreen(bool all) {
    if (!render.active) return;
    uint8_t* cells = screenCells();
    if (!cells) return;
    uint16_t columns = textScreen.columns, rows = textScreen.rows;
    uint16_t visibleRows = rows < render.terminalRows ? rows : render.terminalRows;
    uint16_t visibleColumns = columns < render.terminalColumns ? columns : render.terminalColumns;
    uint16_t top = windowStart(render.top, screen.row, rows, visibleRows);
    uint16_t left = windowStart(render.left, screen.column, columns, visibleColumns);
    uint32_t layout = uint32_t(columns) << 16 | uint32_t(rows) << 4 | activePage();
    if (top != render.top || left != render.left || layout != render.layout) all = true;
    render.top = top;
    render.left = left;
    render.layout = layout;

    HostOutput out;
    out.fd = render.fd;
    if (all) {
        hostPut(out, "\x1b[0m\x1b[2J", 8);
        render.attribute = -1;
    }
    int atRow = -1, atColumn = -1;   // where the terminal's cursor is after the last cell
    bool hidden = false;
    for (uint16_t r = top; r < top + visibleRows; ++r) {
        uint32_t at = (uint32_t(r) * columns + left) * 2;
        for (uint16_t c = left; c < left + visibleColumns; ++c, at += 2) {
            if (!all && cells[at] == drawn[at] && cells[at + 1] == drawn[at + 1]) continue;
            if (!hidden) {
                hostPut(out, "\x1b[?25l", 6);
                hidden = true;
                render.cursorLook = -1;
            }
            if (atRow != r || atColumn != c)
                hostPutSequence(out, "\x1b[%u;%uH", unsigned(r - top + 1), unsigned(c - left + 1));
            if (render.attribute != cells[at + 1]) {
                putAttribute(out, cells[at + 1]);
                render.attribute = cells[at + 1];
            }
            hostPutUtf8(out, glyphOf(cells[at]));
            drawn[at] = cells[at];
            drawn[at + 1] = cells[at + 1];
            atRow = r;
            // At the terminal's last column the cursor waits to wrap: place it afresh.
            atColumn = c + 1 - left < render.terminalColumns ? c + 1 : -1;
        }
    }
    // The cursor: its place, and its shape from the start and end lines.
    uint8_t start = screen.cursorStart, end = screen.cursorEnd;
    bool inside = !screen.cursorOutside && screen.row >= top && screen.row < top + visibleRows &&
                  screen.column >= left && screen.column < left + visibleColumns;
    int look = (start & 0x20) || !inside ? 0 : (end & 0x1F) >= (start & 0x1F) + 3 ? 1 : 2;
    bool moved = render.placedRow != screen.row || render.placedColumn != screen.column;
    if (inside && (hidden || moved)) {
        hostPutSequence(out, "\x1b[%u;%uH", unsigned(screen.row - top + 1),
                        unsigned(screen.column - left + 1));
        render.placedRow = screen.row;
        render.placedColumn = screen.column;
    }
    if (look != render.cursorLook) {
        if (look == 0) hostPut(out, "\x1b[?25l", 6);
        else hostPut(out, look == 1 ? "\x1b[1 q\x1b[?25h" : "\x1b[3 q\x1b[?25h", 11);
        render.cursorLook = look;
        if (look != 0) cursorShapeChanged = 1;
    }
    hostFlush(out);
    screen.lastRender = monotonicMilliseconds();
}

}  // namespace kernel

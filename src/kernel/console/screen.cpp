// The screen's views and the moments that switch them. At a terminal, text scrolls as a
// line-mode program's does until a program takes the screen; then the alternate buffer shows
// the cells, and when the shell gets the screen back the line-mode screen returns with what
// the program left on it. Without a terminal, rows written directly follow once complete.
// Also the cells' own teletype moves (the wrap, scrolling at the bottom).
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "kernel/console/console.h"
#include "kernel/console/screen_state.h"
#include "kernel/console/terminal.h"
#include "kernel/cpu/cpu.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/bios_data.h"

namespace kernel {

Screen screen;
uint8_t shownCells[VIDEO_BYTES];
bool rowTouched[256];

namespace {

// How often the full-screen view is drawn at most while the cells keep changing.
constexpr int64_t RENDER_INTERVAL_MS = 33;

uint8_t lineScreen[VIDEO_BYTES];   // the line-mode screen while the full-screen view is up

void blank(uint8_t* cells, uint32_t bytes) {
    for (uint32_t i = 0; i + 1 < bytes; i += 2) {
        cells[i] = ' ';
        cells[i + 1] = BLANK_ATTRIBUTE;
    }
}

uint8_t* cursorCell() {
    uint8_t* row = turnedRowCells(screen.row);
    return row ? row + screen.column * 2u : nullptr;
}

void lineFeed() {
    if (screen.row + 1 < textScreen.rows) {
        ++screen.row;
        return;
    }
    uint8_t* cell = cursorCell();
    uint8_t attribute = cell ? cell[1] : BLANK_ATTRIBUTE;
    if (screen.turnPages) {
        turnActivePage(attribute);
        return;
    }
    scrollActive(true, 1, attribute, 0, 0, uint16_t(textScreen.rows - 1),
                 uint16_t(textScreen.columns - 1));
}

// Rows that differ from what was last looked at are the program's; the look is renewed.
void markTouchedRows() {
    uint8_t* cells = screenCells();
    if (!cells) return;
    size_t width = size_t(textScreen.columns) * 2;
    for (uint16_t r = 0; r < textScreen.rows; ++r) {
        size_t at = r * width;
        if (std::memcmp(cells + at, shownCells + at, width) != 0) {
            rowTouched[r] = true;
            std::memcpy(shownCells + at, cells + at, width);
        }
    }
}

bool cellsChanged() {
    uint8_t* cells = screenCells();
    return cells && std::memcmp(cells, shownCells, pageBytes()) != 0;
}

bool rowBlank(const uint8_t* row) {
    for (uint16_t c = 0; c < textScreen.columns; ++c)
        if (row[c * 2] != ' ' && row[c * 2] != 0) return false;
    return true;
}

// Back to line mode: the line-mode screen as it was, then what the program left in the rows it
// wrote, as text (rows it left blank are not repeated). `lineCells` is the line-mode screen.
void returnToLines(bool fromFullView, const uint8_t* lineCells) {
    uint8_t* cells = screenCells();
    static uint8_t left[VIDEO_BYTES];
    uint16_t leftRows = 0, leftColumns = textScreen.columns;
    if (cells) {
        for (uint16_t r = 0; r < textScreen.rows; ++r) {
            const uint8_t* row = cells + uint32_t(r) * leftColumns * 2;
            if (!rowTouched[r] || rowBlank(row)) continue;
            std::memcpy(left + uint32_t(leftRows++) * leftColumns * 2, row, leftColumns * 2u);
        }
    }
    if (fromFullView) leaveRenderedView();
    screen.view = ScreenView::Lines;
    if (textScreen.mode != 2 && textScreen.mode != 3 && textScreen.mode != 7) textScreen.mode = 3;
    textScreen.programGeometry = false;
    if (memory) {
        writeByte(BIOS_DATA_SEGMENT, BIOS_VIDEO_MODE, textScreen.mode);
        writeByte(BIOS_DATA_SEGMENT, BIOS_ACTIVE_PAGE, 0);
        writeWord(BIOS_DATA_SEGMENT, BIOS_PAGE_OFFSET, 0);
    }
    uint16_t columns, rows;
    terminalGeometry(columns, rows);
    // The line-mode screen the cells were kept for has the size the program had (or the full
    // view found); at another size the terminal knows best where its cursor is.
    uint16_t keptColumns = fromFullView ? screen.lineColumns : textScreen.columns;
    uint16_t keptRows = fromFullView ? screen.lineRows : textScreen.rows;
    bool sameSize = columns == keptColumns && rows == keptRows;
    if (fromFullView) {
        screen.row = screen.lineRow;
        screen.column = screen.lineColumn;
    }
    setTextGeometry(columns, rows);
    cells = screenCells();
    if (cells) {
        if (sameSize) std::memmove(cells, lineCells, pageBytes());
        else blank(cells, pageBytes());
    }
    uint16_t row, column;
    if (!sameSize && screen.programWrote && askTerminalCursor(screen.fd, row, column)) {
        screen.row = row;
        screen.column = column;
    }
    if (screen.row >= textScreen.rows) screen.row = uint16_t(textScreen.rows - 1);
    if (screen.column >= textScreen.columns) screen.column = uint16_t(textScreen.columns - 1);
    std::memset(rowTouched, 0, sizeof rowTouched);
    if (leftRows > 0) {
        HostOutput out;
        out.fd = screen.fd;
        if (screen.column != 0) {
            hostPut(out, "\r\n", 2);
            screen.column = 0;
            lineFeed();
        }
        for (uint16_t r = 0; r < leftRows; ++r) {
            const uint8_t* row = left + uint32_t(r) * leftColumns * 2;
            uint16_t length = leftColumns;
            while (length > 0 && (row[(length - 1) * 2] == ' ' || row[(length - 1) * 2] == 0))
                --length;
            putRowText(out, row, length, true);
            hostPut(out, "\r\n", 2);
            // The cells follow the text as line-mode output would move them; a row longer
            // than the terminal is wide wraps there.
            uint16_t width = textScreen.columns;
            for (uint16_t done = 0; done < length || done == 0; done = uint16_t(done + width)) {
                if (cells) {
                    uint8_t* to = cells + uint32_t(screen.row) * textScreen.columns * 2;
                    blank(to, textScreen.columns * 2u);
                    for (uint16_t c = 0; c < textScreen.columns && done + c < length; ++c)
                        to[c * 2] = row[(done + c) * 2];
                }
                lineFeed();
                if (length == 0) break;
            }
        }
        hostFlush(out);
    }
    if (cells) std::memcpy(shownCells, cells, pageBytes());
    screen.shownBehind = false;
    pushCursor();
}

}  // namespace

uint8_t* lineScreenCells() { return lineScreen; }

int64_t monotonicMilliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void terminalGeometry(uint16_t& columns, uint16_t& rows) {
    columns = 80;
    rows = 25;
    if (screen.terminal) terminalWindowSize(screen.fd, columns, rows);
}

void pullCursor() {
    if (!memory) return;
    uint8_t row, column;
    biosCursorOf(activePage(), row, column);
    screen.cursorOutside = row >= textScreen.rows || column >= textScreen.columns;
    if (!screen.cursorOutside) {
        screen.row = row;
        screen.column = column;
    }
}

void pushCursor() {
    if (screen.cursorOutside) return;
    setBiosCursorOf(activePage(), uint8_t(screen.row), uint8_t(screen.column));
}

void scrollActive(bool up, uint16_t lines, uint8_t attribute, uint16_t top, uint16_t left,
                  uint16_t bottom, uint16_t right) {
    scrollCells(screenCells(), up, lines, attribute, top, left, bottom, right);
    if (screen.view != ScreenView::Full) return;
    // What was looked at moves with the cells, and so do the marks of the rows written.
    scrollCells(shownCells, up, lines, attribute, top, left, bottom, right);
    if (bottom >= textScreen.rows) bottom = uint16_t(textScreen.rows - 1);
    bool fullWidth = left == 0 && right + 1 >= textScreen.columns;
    uint16_t height = uint16_t(bottom - top + 1);
    if (!fullWidth || lines == 0 || lines >= height) {
        for (uint16_t r = top; r <= bottom; ++r) rowTouched[r] = true;
        return;
    }
    if (up) {
        for (uint16_t r = top; r + lines <= bottom; ++r) rowTouched[r] = rowTouched[r + lines];
        for (uint16_t r = uint16_t(bottom - lines + 1); r <= bottom; ++r) rowTouched[r] = false;
    } else {
        for (uint16_t r = bottom; r >= top + lines; --r) rowTouched[r] = rowTouched[r - lines];
        for (uint16_t r = top; r < top + lines; ++r) rowTouched[r] = false;
    }
}

void teletypeLineFeed() { lineFeed(); }

void teletypeCell(uint8_t ch) {
    switch (ch) {
    case '\a':
        return;
    case '\b':
        if (screen.column > 0) --screen.column;
        return;
    case '\r':
        screen.column = 0;
        return;
    case '\n':
        lineFeed();
        return;
    default:
        break;
    }
    if (uint8_t* cell = cursorCell()) cell[0] = ch;
    if (++screen.column < textScreen.columns) return;
    screen.column = 0;
    lineFeed();
}

void catchUpShown() {
    if (!screen.shownBehind) return;
    screen.shownBehind = false;
    if (uint8_t* cells = screenCells()) std::memcpy(shownCells, cells, pageBytes());
}

void screenBeforeCode() {
    settlePageTurn();
    catchUpShown();
}

void teletypeRun(const uint8_t* text, uint32_t count) {
    while (count > 0) {
        if (screen.column >= textScreen.columns) {   // past the row (as placed): the long way
            teletypeCell(*text++);
            --count;
            continue;
        }
        uint32_t room = uint32_t(textScreen.columns - screen.column);
        uint32_t n = count < room ? count : room;
        if (uint8_t* row = turnedRowCells(screen.row))
            for (uint32_t i = 0; i < n; ++i) row[(screen.column + i) * 2] = text[i];
        text += n;
        count -= n;
        screen.column = uint16_t(screen.column + n);
        if (screen.column < textScreen.columns) continue;
        screen.column = 0;
        lineFeed();
    }
}

void screenSync() {
    pullCursor();
    // Left behind: no code has run since, so the cells hold only what this kernel wrote.
    if (screen.shownBehind) return;
    switch (screen.view) {
    case ScreenView::Lines:
        if (cellsChanged()) screenTakeOver();
        break;
    case ScreenView::Full:
        markTouchedRows();
        break;
    case ScreenView::Captured:
        if (cellsChanged()) {
            writeChangedRows(screen.fd, shownCells);
            screen.captureRow = 0xFFFF;
            screen.captureColumn = 0;
        }
        break;
    }
}

void screenSettle() {
    pushCursor();
    if (screen.view == ScreenView::Full) {
        markTouchedRows();
        if (monotonicMilliseconds() - screen.lastRender >= RENDER_INTERVAL_MS) renderScreen(false);
        return;
    }
    // With no code in the CPU only this kernel writes the cells: the copy can wait for code.
    if (cpuDepth() == 0) {
        screen.shownBehind = true;
        return;
    }
    screen.shownBehind = false;
    if (uint8_t* cells = screenCells()) std::memcpy(shownCells, cells, pageBytes());
}

void screenTakeOver() {
    if (screen.view != ScreenView::Lines) return;
    catchUpShown();
    std::memcpy(lineScreen, shownCells, pageBytes());
    screen.lineRow = screen.row;
    screen.lineColumn = screen.column;
    screen.lineColumns = textScreen.columns;
    screen.lineRows = textScreen.rows;
    std::memset(rowTouched, 0, sizeof rowTouched);
    markTouchedRows();
    screen.view = ScreenView::Full;
    screen.programWrote = true;
    enterRenderedView(screen.fd);
    renderScreen(true);
    setScreenTicks(true);
}

void initialiseScreen() {
    detectTerminals();
    screen = Screen{};
    textScreen = TextScreen{};
    screen.fd = HOST_OUTPUT;
    screen.terminal = hostIsTerminal(HOST_OUTPUT);
    screen.view = screen.terminal ? ScreenView::Lines : ScreenView::Captured;
    uint16_t columns, rows;
    terminalGeometry(columns, rows);
    setTextGeometry(columns, rows);
    if (uint8_t* cells = screenCells()) blank(cells, pageBytes());
    // Only the page's part: what lies beyond is set whenever the page grows (and left
    // untouched, costs no memory).
    blank(shownCells, pageBytes());
    std::memset(rowTouched, 0, sizeof rowTouched);
    if (screen.terminal) {
        uint16_t row, column;
        if (askTerminalCursor(screen.fd, row, column)) {
            screen.row = row < textScreen.rows ? row : uint16_t(textScreen.rows - 1);
            screen.column = column < textScreen.columns ? column : uint16_t(textScreen.columns - 1);
        }
    }
    pushCursor();
}

namespace {

// Line mode at a new size: the cells start blank, the cursor stays where it can.
void resizeLineScreen(uint16_t columns, uint16_t rows) {
    if (columns == textScreen.columns && rows == textScreen.rows) return;
    setTextGeometry(columns, rows);
    if (uint8_t* cells = screenCells()) blank(cells, pageBytes());
    blank(shownCells, sizeof shownCells);
    screen.shownBehind = false;
    if (screen.row >= textScreen.rows) screen.row = uint16_t(textScreen.rows - 1);
    if (screen.column >= textScreen.columns) screen.column = uint16_t(textScreen.columns - 1);
    pushCursor();
}

}  // namespace

// A changed terminal size: the shell's line mode takes it as the screen's size; a program's
// screen keeps its size, and the full view moves its window.
void checkResize() {
    if (!windowResized) return;
    windowResized = 0;
    if (screen.view == ScreenView::Full) {
        renderResized();
        return;
    }
    if (!screen.terminal || screen.programHasScreen) return;
    uint16_t columns, rows;
    terminalGeometry(columns, rows);
    resizeLineScreen(columns, rows);
}


void screenBeforeKeyRead(bool waiting) {
    if (screen.view == ScreenView::Captured && !waiting) return;
    checkResize();
    if (screen.view == ScreenView::Full && !waiting &&
        monotonicMilliseconds() - screen.lastRender < RENDER_INTERVAL_MS)
        return;
    screenSync();
    if (screen.view == ScreenView::Full) renderScreen(false);
}

void screenTick() {
    if (!screen.terminal) return;
    checkResize();
    screenSync();
    if (screen.view == ScreenView::Full) renderScreen(false);
}

void screenReturnsToShell() {
    catchUpShown();
    bool hadScreen = screen.programHasScreen;
    screen.programHasScreen = false;
    if (screen.terminal) setScreenTicks(false);
    checkResize();
    pullCursor();
    switch (screen.view) {
    case ScreenView::Captured:
        screenSync();
        break;
    case ScreenView::Full:
        markTouchedRows();
        returnToLines(true, lineScreen);
        break;
    case ScreenView::Lines:
        if (!cellsChanged()) {
            if (hadScreen) returnToLines(false, shownCells);
            break;
        }
        // Written directly and ended before the screen was drawn: the rows go into line mode.
        if (uint8_t* cells = screenCells()) {
            size_t width = size_t(textScreen.columns) * 2;
            for (uint16_t r = 0; r < textScreen.rows; ++r)
                rowTouched[r] = std::memcmp(cells + r * width, shownCells + r * width, width) != 0;
        }
        returnToLines(false, shownCells);
        break;
    }
    screen.programWrote = false;
}

void screenProgramStarts() {
    catchUpShown();
    if (screen.programHasScreen) return;
    screen.programHasScreen = true;
    screen.programWrote = false;
    if (screen.terminal) setScreenTicks(true);
    // Programs lay out the screen as the PC has it, whatever size the terminal is.
    if (screen.view == ScreenView::Lines) {
        checkResize();
        screenSync();
        resizeLineScreen(80, 25);
    }
}

void lineModeSize(uint16_t& columns, uint16_t& rows) {
    if (screen.terminal && screen.view == ScreenView::Lines) {
        terminalGeometry(columns, rows);
        return;
    }
    columns = textScreen.columns;
    rows = textScreen.rows;
}

void screenBeginFullView() {
    if (!screen.terminal) return;
    screenSync();
    screenTakeOver();
}

void screenEndFullView() {
    catchUpShown();
    if (screen.view != ScreenView::Full) return;
    std::memset(rowTouched, 0, sizeof rowTouched);
    returnToLines(true, lineScreen);
}

void screenRefresh() {
    screenSync();
    if (screen.view == ScreenView::Full) renderScreen(false);
    screenSettle();
}

}  // namespace kernel

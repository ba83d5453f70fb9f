// Teletype output and the shell's own screen calls: each character moves the cells and the
// cursor as the PC does and reaches the host as the view wants it (text for a line-mode
// terminal, the exact bytes when captured, only the cells while the full view is up).
#include <unistd.h>

#include "kernel/console/console.h"
#include "kernel/console/console_output.h"
#include "kernel/console/screen_state.h"
#include "kernel/console/terminal.h"
#include "kernel/cpu/cpu.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/bios_data.h"

namespace kernel {

namespace {

int screenFdFor(int hostFd) {
    return hostFd == HOST_OUTPUT || hostFd == HOST_ERROR ? hostFd : screen.fd;
}

// Line mode: the character as the terminal shows it, with the model and cells following.
void lineModeChar(HostOutput& out, uint8_t ch) {
    if (screen.escape) {
        // An escape sequence for the terminal passes through and takes no room.
        hostPutByte(out, ch);
        if (screen.escape == 1) screen.escape = ch == '[' ? 2 : 0;
        else if (ch >= 0x40 && ch <= 0x7E) screen.escape = 0;
        return;
    }
    bool afterReturn = screen.afterCarriageReturn;
    screen.afterCarriageReturn = ch == '\r';
    switch (ch) {
    case 0x1B:
        hostPutByte(out, ch);
        screen.escape = 1;
        return;
    case '\n':
        // The terminal is in raw mode: a bare LF would go down without going back (Linux text
        // would come out as a staircase), so it is shown as the line end it is meant as.
        if (!afterReturn) {
            hostPutByte(out, '\r');
            screen.column = 0;
        }
        hostPutByte(out, ch);
        teletypeLineFeed();
        return;
    case '\t': {
        uint16_t next = uint16_t((screen.column / 8 + 1) * 8);
        if (next >= textScreen.columns) next = uint16_t(textScreen.columns - 1);
        hostPutByte(out, ch);
        screen.column = next;
        return;
    }
    case '\a': case '\b': case '\r':
        hostPutByte(out, ch);
        teletypeCell(ch);
        return;
    default:
        break;
    }
    hostPutUtf8(out, glyphOf(ch));
    uint16_t row = screen.row;
    teletypeCell(ch);
    // The PC wraps as soon as the last column is written; the terminal is told at once.
    if (screen.row != row || screen.column == 0) hostPut(out, "\r\n", 2);
}

// The full view: only the cells change (a bell still rings).
void fullViewChar(uint8_t ch) {
    if (screen.escape) {
        if (screen.escape == 1) screen.escape = ch == '[' ? 2 : 0;
        else if (ch >= 0x40 && ch <= 0x7E) screen.escape = 0;
        return;
    }
    if (ch == 0x1B) {
        screen.escape = 1;
        return;
    }
    if (ch == '\a') {
        queueConsoleOutput(screen.fd, "\a", 1);   // in order with the text around it
        return;
    }
    if (ch == '\t') {
        do teletypeCell(' '); while (screen.column % 8 != 0);
        return;
    }
    teletypeCell(ch);
}

// A byte for a terminal that is not the screen: the code page as UTF-8, control characters
// as they are, a bare LF as a line end (the terminal may be in raw mode).
void terminalText(HostOutput& out, uint8_t ch) {
    bool afterReturn = screen.afterCarriageReturn;
    screen.afterCarriageReturn = ch == '\r';
    switch (ch) {
    case '\n':
        if (!afterReturn) hostPutByte(out, '\r');
        hostPutByte(out, ch);
        return;
    case '\r': case '\a': case '\b': case '\t': case 0x1B:
        hostPutByte(out, ch);
        return;
    default:
        if (ch >= 0x20 && ch < 0x7F) hostPutByte(out, ch);
        else hostPutUtf8(out, glyphOf(ch));
        return;
    }
}

// Captured: the byte as it is, with the model and cells following.
void capturedChar(uint8_t ch) {
    if (ch == '\t') {
        uint16_t next = uint16_t((screen.column / 8 + 1) * 8);
        screen.column = next >= textScreen.columns ? uint16_t(textScreen.columns - 1) : next;
        return;
    }
    teletypeCell(ch == 0x1B ? uint8_t(' ') : ch);
}

// A byte capturedChar hands to teletypeCell as it is, to be written at the cursor.
bool plainCaptured(uint8_t ch) {
    return ch >= 0x20 || (ch != '\t' && ch != 0x1B && ch != '\a' && ch != '\b' && ch != '\r' &&
                          ch != '\n');
}

// capturedChar for each byte, the runs of plain ones a row at a time.
void capturedText(const uint8_t* text, uint32_t length) {
    uint32_t i = 0;
    while (i < length) {
        uint32_t end = i;
        while (end < length && plainCaptured(text[end])) ++end;
        if (end > i) {
            teletypeRun(text + i, end - i);
            i = end;
        } else {
            capturedChar(text[i++]);
        }
    }
}

constexpr uint32_t LONG_CAPTURE = 16 * 1024;

// The cells after a long captured text of plain lines (bytes from 20h up, CR and LF), without
// moving every line through them: the start is written as usual until the screen has scrolled
// (from then on every row that comes in is blank in one attribute), and the last screenful or
// so as usual again; the lines between would scroll away whole, so only their attribute is
// laid down. False, with nothing done, for a text that is not of that kind.
bool followLongCapture(const uint8_t* text, uint32_t length) {
    uint8_t* cells = screenCells();
    uint32_t rows = textScreen.rows, columns = textScreen.columns;
    if (!cells || length < LONG_CAPTURE || rows < 2 || columns == 0) return false;
    for (uint32_t i = 0; i < length; ++i)
        if (text[i] < 0x20 && text[i] != '\r' && text[i] != '\n') return false;
    // The start: through rows + 1 line feeds, so that at least one scroll has happened.
    uint32_t head = 0;
    for (uint32_t feeds = 0; head < length && feeds < rows + 1; ++head)
        if (text[head] == '\n') ++feeds;
    // The end: from just after a CR LF that has rows + 1 line feeds after it.
    uint32_t tail = length;
    for (uint32_t feeds = 0; tail > head && feeds < rows + 2; --tail)
        if (text[tail - 1] == '\n') ++feeds;
    if (tail <= head + 2 || text[tail] != '\n' || text[tail - 1] != '\r') return false;
    tail += 1;
    capturedText(text, head);
    if (screen.row + 1u != rows) {   // not expected after so many line feeds: the long way
        capturedText(text + head, length - head);
        return true;
    }
    cells = screenCells();   // in order again after the start's scrolling
    uint8_t attribute = cells[(screen.row * columns) * 2 + 1];
    for (uint32_t i = 0; i < rows * columns; ++i) {
        cells[2 * i] = ' ';
        cells[2 * i + 1] = attribute;
    }
    screen.column = 0;   // just after the CR LF
    capturedText(text + tail, length - tail);
    return true;
}

}  // namespace

void consoleOutput(int hostFd, const uint8_t* text, uint32_t length) {
    checkResize();
    int fd = screenFdFor(hostFd);
    bool toTerminal = hostIsTerminal(fd);
    // The cells follow what reaches the screen: at a terminal what is written there, otherwise
    // all of it.
    bool onScreen = screen.terminal ? toTerminal : true;
    if (!onScreen) {
        HostOutput out;
        out.fd = fd;
        for (uint32_t i = 0; i < length; ++i) hostPutText(out, text[i]);
        hostFlush(out);
        return;
    }
    screenSync();
    if (screen.programHasScreen) screen.programWrote = true;
    if (screen.view == ScreenView::Full) {
        for (uint32_t i = 0; i < length; ++i) fullViewChar(text[i]);
        screenSettle();
        return;
    }
    HostOutput out;
    out.fd = fd;
    screen.turnPages = cpuDepth() == 0;
    if (screen.view == ScreenView::Lines && toTerminal) {
        for (uint32_t i = 0; i < length; ++i) lineModeChar(out, text[i]);
    } else {
        if (fd == screen.fd && screen.capturePlaced) captureMoveToCursor(out);
        screen.capturePlaced = false;
        bool followed = false;
        if (toTerminal) {
            // Standard error at a terminal beside captured output: text as a terminal shows it.
            for (uint32_t i = 0; i < length; ++i) terminalText(out, text[i]);
        } else if (!utf8OutputOn() && length >= LONG_CAPTURE) {
            // The exact bytes: queued as they stand, the cells following the short way.
            hostFlush(out);
            queueConsoleOutput(fd, text, length);
            followed = followLongCapture(text, length);
        } else {
            for (uint32_t i = 0; i < length; ++i) hostPutText(out, text[i]);
        }
        if (!followed) capturedText(text, length);
        if (fd == screen.fd) {
            screen.captureRow = screen.row;
            screen.captureColumn = screen.column;
        }
    }
    screen.turnPages = false;
    hostFlush(out);
    screenSettle();
}

void screenWriteChar(uint8_t ch) { consoleOutput(screen.fd, &ch, 1); }

void screenWrite(const uint8_t* text, uint32_t length) { consoleOutput(screen.fd, text, length); }

void questionWrite(const uint8_t* text, uint32_t length) {
    consoleOutput(screen.terminal ? screen.fd : HOST_ERROR, text, length);
}

bool questionsGoToError() { return !screen.terminal; }

void setCursorPosition(uint8_t row, uint8_t column) {
    checkResize();
    screenSync();
    screen.row = row < textScreen.rows ? row : uint16_t(textScreen.rows - 1);
    screen.column = column < textScreen.columns ? column : uint16_t(textScreen.columns - 1);
    screen.cursorOutside = false;
    screen.afterCarriageReturn = false;
    if (screen.view == ScreenView::Lines) {
        HostOutput out;
        out.fd = screen.fd;
        hostPutSequence(out, "\x1b[%u;%uH", screen.row + 1u, screen.column + 1u);
        hostFlush(out);
    }
    screenSettle();
}

void getCursorPosition(uint8_t& row, uint8_t& column) {
    checkResize();
    pullCursor();
    row = uint8_t(screen.row);
    column = uint8_t(screen.column);
}

void clearScreen(uint8_t attribute) {
    checkResize();
    screenSync();
    fillCells(screenCells(), 0, 0, uint16_t(textScreen.rows - 1), uint16_t(textScreen.columns - 1),
              ' ', attribute);
    screen.row = screen.column = 0;
    screen.cursorOutside = false;
    screen.escape = 0;
    if (screen.view == ScreenView::Full) {
        for (uint16_t r = 0; r < textScreen.rows; ++r) rowTouched[r] = false;
        if (uint8_t* cells = screenCells()) std::memcpy(shownCells, cells, pageBytes());
    } else if (screen.view == ScreenView::Lines) {
        HostOutput out;
        out.fd = screen.fd;
        // BIOS colours are in the order black, blue, green, cyan, red, magenta, brown, white.
        static constexpr uint8_t ANSI_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        if (attribute == BLANK_ATTRIBUTE) {
            hostPut(out, "\x1b[0m", 4);
        } else {
            unsigned foreground = ANSI_COLOUR[attribute & 7] + ((attribute & 8) ? 90 : 30);
            unsigned background = ANSI_COLOUR[(attribute >> 4) & 7] + 40;
            hostPutSequence(out, "\x1b[0;%u;%um", foreground, background);
        }
        hostPut(out, "\x1b[2J\x1b[H", 7);
        hostFlush(out);
    }
    screenSettle();
}

void setCursorShape(uint8_t startLine, uint8_t endLine) {
    screen.cursorStart = startLine;
    screen.cursorEnd = endLine;
    if (memory) writeWord(BIOS_DATA_SEGMENT, BIOS_CURSOR_SHAPE, uint16_t(startLine << 8 | endLine));
    textScreen.crtc[0x0A] = startLine;
    textScreen.crtc[0x0B] = endLine;
    if (!screen.terminal) return;
    if (screen.view == ScreenView::Full) {
        renderScreen(false);
        return;
    }
    HostOutput out;
    out.fd = screen.fd;
    if (startLine & 0x20) {
        hostPut(out, "\x1b[?25l", 6);
    } else {
        bool block = (endLine & 0x1F) >= (startLine & 0x1F) + 3;
        hostPut(out, block ? "\x1b[?25h\x1b[1 q" : "\x1b[?25h\x1b[3 q", 11);
    }
    cursorShapeChanged = 1;
    hostFlush(out);
}

void getCursorShape(uint8_t& startLine, uint8_t& endLine) {
    startLine = screen.cursorStart;
    endLine = screen.cursorEnd;
}

uint16_t screenColumns() {
    checkResize();
    return textScreen.columns;
}

uint16_t screenRows() {
    checkResize();
    return textScreen.rows;
}

bool screenIsTerminal() { return screen.terminal; }

}  // namespace kernel

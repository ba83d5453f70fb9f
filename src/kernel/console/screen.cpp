// The screen: console output with a cursor model. On a terminal the code page becomes UTF-8,
// the BIOS cursor becomes terminal cursor movement, and writing the last column wraps at once
// as the PC does. Elsewhere the bytes go out unchanged and only the model moves, so that
// column arithmetic still works. The model is kept in the BIOS data area too.
#include <unistd.h>

#include <cstdio>

#include "base/host_io.h"
#include "kernel/console/console.h"
#include "kernel/console/console_output.h"
#include "kernel/console/terminal.h"
#include "kernel/country/country.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/bios_data.h"

namespace kernel {
namespace {

struct Screen {
    int fd = HOST_ERROR;       // where the screen is
    bool terminal = false;
    uint16_t columns = 80, rows = 25;
    uint16_t row = 0, column = 0;
    uint8_t cursorStart = 6, cursorEnd = 7;
    uint8_t escape = 0;        // passing an escape sequence through: 1 after ESC, 2 in CSI
};
Screen screen;

// The PC's pictures for the control characters 01h-1Fh and 7Fh (alike in 437 and 850).
constexpr uint16_t CONTROL_GLYPHS[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr uint16_t DELETE_GLYPH = 0x2302;

// Output gathered for one call, then queued for the host.
struct OutputBuffer {
    char bytes[1024];
    size_t used = 0;
    int fd;
};

void flush(OutputBuffer& out) {
    queueConsoleOutput(out.fd, out.bytes, out.used);
    out.used = 0;
}

void put(OutputBuffer& out, const char* text, size_t length) {
    if (out.used + length > sizeof out.bytes) flush(out);
    for (size_t i = 0; i < length; ++i) out.bytes[out.used++] = text[i];
}
void putByte(OutputBuffer& out, uint8_t byte) { put(out, reinterpret_cast<char*>(&byte), 1); }

void putUtf8(OutputBuffer& out, uint32_t c) {
    char b[4];
    size_t n;
    if (c < 0x80) { b[0] = char(c); n = 1; }
    else if (c < 0x800) { b[0] = char(0xC0 | c >> 6); b[1] = char(0x80 | (c & 0x3F)); n = 2; }
    else if (c < 0x10000) {
        b[0] = char(0xE0 | c >> 12); b[1] = char(0x80 | ((c >> 6) & 0x3F));
        b[2] = char(0x80 | (c & 0x3F)); n = 3;
    } else {
        b[0] = char(0xF0 | c >> 18); b[1] = char(0x80 | ((c >> 12) & 0x3F));
        b[2] = char(0x80 | ((c >> 6) & 0x3F)); b[3] = char(0x80 | (c & 0x3F)); n = 4;
    }
    put(out, b, n);
}

void putSequence(OutputBuffer& out, const char* format, unsigned a, unsigned b = 0) {
    char text[32];
    int n = std::snprintf(text, sizeof text, format, a, b);
    if (n > 0) put(out, text, size_t(n));
}

void recordCursor() {
    if (memory) setBiosCursor(uint8_t(screen.row), uint8_t(screen.column));
}

void refreshSize() {
    uint16_t columns = 80, rows = 25;
    if (screen.terminal) terminalWindowSize(screen.fd, columns, rows);
    screen.columns = columns;
    screen.rows = rows > 255 ? 255 : rows;
    if (screen.row >= screen.rows) screen.row = uint16_t(screen.rows - 1);
    if (screen.column >= screen.columns) screen.column = uint16_t(screen.columns - 1);
    if (memory) setBiosScreenSize(screen.columns, screen.rows);
}

void checkResize() {
    if (!windowResized) return;
    windowResized = 0;
    refreshSize();
}

void lineFeed() {
    if (screen.row + 1 < screen.rows) ++screen.row;
}

// Moves the model past one displayed character; on a terminal the wrap is made at once.
void advance(OutputBuffer* out) {
    if (++screen.column < screen.columns) return;
    screen.column = 0;
    lineFeed();
    if (out) put(*out, "\r\n", 2);
}

int screenFdFor(int hostFd) {
    return hostFd == HOST_OUTPUT || hostFd == HOST_ERROR ? hostFd : screen.fd;
}

// BIOS colours are in the order black, blue, green, cyan, red, magenta, brown, white.
constexpr uint8_t ANSI_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void putColours(OutputBuffer& out, uint8_t attribute) {
    if (attribute == 0x07) {
        put(out, "\x1b[0m", 4);
        return;
    }
    unsigned foreground = ANSI_COLOUR[attribute & 7] + ((attribute & 8) ? 90 : 30);
    unsigned background = ANSI_COLOUR[(attribute >> 4) & 7] + 40;
    putSequence(out, "\x1b[0;%u;%um", foreground, background);
}

void putCursorPosition(OutputBuffer& out) {
    putSequence(out, "\x1b[%u;%uH", screen.row + 1u, screen.column + 1u);
}

// --output=utf8: host outputs that are not terminals get UTF-8 too, in place of the DOS bytes.
bool utf8Output = false;

}  // namespace

void initialiseScreen() {
    detectTerminals();
    screen = Screen{};
    screen.fd = hostIsTerminal(HOST_OUTPUT) ? HOST_OUTPUT : HOST_ERROR;
    screen.terminal = hostIsTerminal(screen.fd);
    refreshSize();
    if (screen.terminal) {
        uint16_t row, column;
        if (askTerminalCursor(screen.fd, row, column)) {
            screen.row = row < screen.rows ? row : uint16_t(screen.rows - 1);
            screen.column = column < screen.columns ? column : uint16_t(screen.columns - 1);
        }
    }
    recordCursor();
}

namespace {

// The cursor model after `text` written unchanged to a place that is not a terminal.
void followUntranslated(const uint8_t* text, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t ch = text[i];
        if (screen.escape) {
            if (screen.escape == 1) screen.escape = ch == '[' ? 2 : 0;
            else if (ch >= 0x40 && ch <= 0x7E) screen.escape = 0;
            continue;
        }
        switch (ch) {
        case '\r': screen.column = 0; continue;
        case '\n': lineFeed(); continue;
        case '\b':
            if (screen.column > 0) --screen.column;
            continue;
        case '\a': continue;
        case '\t': {
            uint16_t next = uint16_t((screen.column / 8 + 1) * 8);
            screen.column = next >= screen.columns ? uint16_t(screen.columns - 1) : next;
            continue;
        }
        default: advance(nullptr);
        }
    }
}

}  // namespace

void setUtf8Output(bool on) { utf8Output = on; }

void consoleOutput(int hostFd, const uint8_t* text, uint32_t length) {
    checkResize();
    int fd = screenFdFor(hostFd);
    bool translate = hostIsTerminal(fd);
    // The model follows the screen: on a terminal what reaches a terminal, otherwise all of it.
    bool track = translate || !screen.terminal;
    if (!translate && !utf8Output) {
        // The bytes go out as they are.
        queueConsoleOutput(fd, text, length);
        if (track) {
            followUntranslated(text, length);
            recordCursor();
        }
        return;
    }
    OutputBuffer out;
    out.fd = fd;
    OutputBuffer* wrap = translate ? &out : nullptr;
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t ch = text[i];
        if (!translate) {
            if (ch >= 0x80 && utf8Output) putUtf8(out, codePageToUnicode(ch));
            else putByte(out, ch);
        }
        if (screen.escape) {
            // An escape sequence for the terminal passes through and takes no room.
            if (translate) putByte(out, ch);
            if (screen.escape == 1) screen.escape = ch == '[' ? 2 : 0;
            else if (ch >= 0x40 && ch <= 0x7E) screen.escape = 0;
            continue;
        }
        switch (ch) {
        case 0x1B:
            if (translate) {
                putByte(out, ch);
                screen.escape = 1;
            } else if (track) {
                advance(nullptr);
            }
            continue;
        case '\r':
            if (translate) putByte(out, ch);
            if (track) screen.column = 0;
            continue;
        case '\n':
            if (translate) putByte(out, ch);
            if (track) lineFeed();
            continue;
        case '\b':
            if (translate) putByte(out, ch);
            if (track && screen.column > 0) --screen.column;
            continue;
        case '\a':
            if (translate) putByte(out, ch);
            continue;
        case '\t': {
            uint16_t next = uint16_t((screen.column / 8 + 1) * 8);
            if (next >= screen.columns) next = uint16_t(screen.columns - 1);
            if (translate) putByte(out, ch);
            if (track) screen.column = next;
            continue;
        }
        default:
            break;
        }
        if (translate) {
            uint32_t unicode = ch < 0x20 ? CONTROL_GLYPHS[ch]
                               : ch == 0x7F ? DELETE_GLYPH
                                            : codePageToUnicode(ch);
            if (unicode < 0x20 || unicode == 0xFFFD) unicode = '?';
            putUtf8(out, unicode);
        }
        if (track) advance(wrap);
    }
    flush(out);
    if (track) recordCursor();
}

void screenWriteChar(uint8_t ch) { consoleOutput(screen.fd, &ch, 1); }

void screenWrite(const uint8_t* text, uint32_t length) { consoleOutput(screen.fd, text, length); }

void setCursorPosition(uint8_t row, uint8_t column) {
    checkResize();
    screen.row = row < screen.rows ? row : uint16_t(screen.rows - 1);
    screen.column = column < screen.columns ? column : uint16_t(screen.columns - 1);
    recordCursor();
    if (!screen.terminal) return;
    OutputBuffer out;
    out.fd = screen.fd;
    putCursorPosition(out);
    flush(out);
}

void getCursorPosition(uint8_t& row, uint8_t& column) {
    checkResize();
    row = uint8_t(screen.row);
    column = uint8_t(screen.column);
}

void clearScreen(uint8_t attribute) {
    checkResize();
    screen.row = screen.column = 0;
    screen.escape = 0;
    recordCursor();
    if (!screen.terminal) return;
    OutputBuffer out;
    out.fd = screen.fd;
    putColours(out, attribute);
    put(out, "\x1b[2J\x1b[H", 7);
    flush(out);
}

void scrollWindow(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                  uint8_t bottom, uint8_t right) {
    checkResize();
    if (!screen.terminal) return;
    if (bottom >= screen.rows) bottom = uint8_t(screen.rows - 1);
    if (right >= screen.columns) right = uint8_t(screen.columns - 1);
    if (top > bottom || left > right) return;
    OutputBuffer out;
    out.fd = screen.fd;
    putColours(out, attribute);
    unsigned height = bottom - top + 1u;
    if (lines == 0 || lines >= height) {
        // Blank the whole window.
        for (unsigned r = top; r <= bottom; ++r) {
            putSequence(out, "\x1b[%u;%uH", r + 1, left + 1u);
            putSequence(out, "\x1b[%uX", right - left + 1u);
        }
    } else {
        // The terminal scrolls whole lines of a region; a narrower window scrolls as wide.
        putSequence(out, "\x1b[%u;%ur", top + 1u, bottom + 1u);
        putSequence(out, up ? "\x1b[%uS" : "\x1b[%uT", lines);
        put(out, "\x1b[r", 3);
    }
    putCursorPosition(out);
    flush(out);
}

void setCursorShape(uint8_t startLine, uint8_t endLine) {
    screen.cursorStart = startLine;
    screen.cursorEnd = endLine;
    if (memory) writeWord(BIOS_DATA_SEGMENT, BIOS_CURSOR_SHAPE, uint16_t(startLine << 8 | endLine));
    if (!screen.terminal) return;
    OutputBuffer out;
    out.fd = screen.fd;
    if (startLine & 0x20) {
        put(out, "\x1b[?25l", 6);
    } else {
        bool block = (endLine & 0x1F) >= (startLine & 0x1F) + 3;
        put(out, block ? "\x1b[?25h\x1b[1 q" : "\x1b[?25h\x1b[3 q", 11);
        cursorShapeChanged = 1;
    }
    flush(out);
}

void getCursorShape(uint8_t& startLine, uint8_t& endLine) {
    startLine = screen.cursorStart;
    endLine = screen.cursorEnd;
}

uint16_t screenColumns() {
    checkResize();
    return screen.columns;
}

uint16_t screenRows() {
    checkResize();
    return screen.rows;
}

bool screenIsTerminal() { return screen.terminal; }

}  // namespace kernel

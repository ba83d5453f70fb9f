// DOS character input: 01h, 06h, 07h, 08h, 0Ah and 0Bh over standard input (the keyboard when
// handle 0 is the console, else the file or device behind it), and the CON device's own reads.
#include <cstring>

#include "kernel/console/console.h"
#include "kernel/console/terminal.h"
#include "kernel/devices/devices.h"
#include "kernel/dos_errors.h"
#include "kernel/files/handles.h"

namespace kernel {
namespace {

constexpr uint8_t CTRL_C = 3;
constexpr uint8_t BACKSPACE = 8;
constexpr uint8_t ENTER = 13;
constexpr uint8_t ESCAPE = 27;
constexpr uint8_t CTRL_Z = 0x1A;
constexpr uint8_t BELL = 7;

uint8_t pendingScan = 0;   // the second half of an extended key handed out as 0

bool standardInputIsConsole() {
    SystemFile* in = fileOfHandle(0);
    return !in || (in->kind == FileKind::Device && in->device == DeviceId::Console);
}

// One byte from a redirected standard input; Ctrl-Z at its end (and `ended` set).
uint8_t readRedirected(bool& ended) {
    uint8_t ch = 0;
    uint16_t done = 0;
    if (readHandle(0, &ch, 1, done) != DOS_OK || done == 0) {
        ended = true;
        return CTRL_Z;
    }
    return ch;
}

// One character from the keyboard, an extended key as 0 then its scan code. `ended` is set
// at the end of keyboard input (the result is then 0).
uint8_t keyboardChar(bool checkBreak, bool& ended, bool& broke) {
    for (;;) {
        if (pendingScan) {
            uint8_t scan = pendingScan;
            pendingScan = 0;
            return scan;
        }
        uint16_t key = readKeyboard();
        if (key == 0) {
            ended = true;
            return 0;
        }
        uint8_t ch = uint8_t(key);
        if (ch == CTRL_C && checkBreak) {
            static const uint8_t ECHO[] = {'^', 'C', '\r', '\n'};
            for (uint8_t c : ECHO) consoleWriteChar(c, false);
            if (raiseCtrlBreak()) {
                broke = true;
                return CTRL_C;
            }
            continue;
        }
        if (ch == 0 || (ch == 0xE0 && (key >> 8))) {
            pendingScan = uint8_t(key >> 8);
            return 0;
        }
        return ch;
    }
}

uint8_t inputChar(bool checkBreak, bool& ended, bool& broke) {
    if (!standardInputIsConsole()) {
        if (checkBreak && checkCtrlBreak(true)) {
            broke = true;
            return CTRL_C;
        }
        return readRedirected(ended);
    }
    return keyboardChar(checkBreak, ended, broke);
}

void echo(uint8_t ch) { consoleWriteChar(ch, false); }

// Shows a typed character; control characters other than Tab as ^X.
void echoTyped(uint8_t ch) {
    if (ch < 0x20 && ch != '\t') {
        echo('^');
        echo(uint8_t(ch + 0x40));
    } else {
        echo(ch);
    }
}
unsigned shownWidth(uint8_t ch) { return ch < 0x20 && ch != '\t' ? 2 : 1; }

// Cooked CON input: what was typed but not yet read.
uint8_t lineBuffer[260];
size_t lineStart = 0, lineEnd = 0;

void screenEcho(uint8_t ch) { screenWriteChar(ch); }

// Assembles a line on a terminal with the editing 0Ah offers (Backspace, Esc), echoed on the
// screen. False when Ctrl-C ended the program or nothing more will come.
bool assembleTerminalLine() {
    constexpr size_t MAX_LINE = 127;
    size_t n = 0;
    for (;;) {
        bool ended = false, broke = false;
        uint8_t ch = keyboardChar(true, ended, broke);
        if (broke) return false;
        if (ended) {
            if (n == 0) return false;
            break;
        }
        if (ch == 0) {   // extended keys do not edit here
            keyboardChar(false, ended, broke);
            continue;
        }
        if (ch == ENTER) {
            screenEcho('\r');
            screenEcho('\n');
            lineBuffer[n++] = '\r';
            lineBuffer[n++] = '\n';
            break;
        }
        if (ch == BACKSPACE || ch == 0x7F) {
            if (n == 0) continue;
            for (unsigned i = shownWidth(lineBuffer[--n]); i > 0; --i) {
                static const uint8_t RUBOUT[] = {8, ' ', 8};
                screenWrite(RUBOUT, 3);
            }
            continue;
        }
        if (ch == ESCAPE) {
            static const uint8_t CANCEL[] = {'\\', '\r', '\n'};
            screenWrite(CANCEL, 3);
            n = 0;
            continue;
        }
        if (n >= MAX_LINE) {
            screenEcho(BELL);
            continue;
        }
        lineBuffer[n++] = ch;
        if (ch < 0x20 && ch != '\t') {
            screenEcho('^');
            screenEcho(uint8_t(ch + 0x40));
        } else {
            screenEcho(ch);
        }
    }
    lineStart = 0;
    lineEnd = n;
    return true;
}

// From a file or pipe: the keys up to the next Enter, which becomes CR LF.
bool assembleStreamLine() {
    size_t n = 0;
    while (n + 2 <= sizeof lineBuffer) {
        bool ended = false, broke = false;
        uint8_t ch = keyboardChar(true, ended, broke);
        if (broke || ended) break;
        if (ch == ENTER) {
            lineBuffer[n++] = '\r';
            lineBuffer[n++] = '\n';
            break;
        }
        lineBuffer[n++] = ch;
    }
    lineStart = 0;
    lineEnd = n;
    return n > 0;
}

}  // namespace

void resetConsoleInput() {
    pendingScan = 0;
    lineStart = lineEnd = 0;
}

static bool lastReadEndedRedirected = false;   // see redirectedInputEnded

uint8_t consoleReadChar(bool echoIt, bool checkBreak) {
    bool ended = false, broke = false;
    uint8_t ch = inputChar(checkBreak, ended, broke);
    lastReadEndedRedirected = ended && !standardInputIsConsole();
    if (echoIt && !ended && !broke && ch != 0) echo(ch);
    return ch;
}

bool redirectedInputEnded() { return lastReadEndedRedirected; }

bool consoleDirectInput(uint8_t& ch) {
    if (!standardInputIsConsole()) {
        bool ended = false;
        ch = readRedirected(ended);
        return !ended;
    }
    if (pendingScan) {
        ch = pendingScan;
        pendingScan = 0;
        return true;
    }
    uint16_t key;
    if (!peekKeyboard(key)) return false;
    bool ended = false, broke = false;
    ch = keyboardChar(false, ended, broke);
    return !ended;
}

bool consoleCharReady() {
    if (!standardInputIsConsole()) {
        SystemFile* in = fileOfHandle(0);
        if (in && in->kind == FileKind::File) {
            uint32_t here = 0, end = 0;
            seekHandle(0, 1, 0, here);
            seekHandle(0, 2, 0, end);
            seekHandle(0, 0, int32_t(here), here);
            return here < end;
        }
        return in && in->device != DeviceId::Null;
    }
    checkCtrlBreak(true);
    uint16_t key;
    return pendingScan || peekKeyboard(key);
}

void consoleReadLine(uint8_t* buffer, uint32_t bytesThere) {
    if (bytesThere < 3) return;
    // The line, its count and its CR stay inside the bytes the buffer has.
    uint8_t room = bytesThere - 2 < buffer[0] ? uint8_t(bytesThere - 2) : buffer[0];
    if (room == 0) return;
    uint8_t* text = buffer + 2;
    uint8_t n = 0;
    for (;;) {
        bool ended = false, broke = false;
        uint8_t ch = inputChar(true, ended, broke);
        if (broke || ended || ch == ENTER) break;
        if (ch == 0) {   // an extended key: skip its scan code
            inputChar(false, ended, broke);
            continue;
        }
        if (ch == '\n') continue;
        if (ch == BACKSPACE || ch == 0x7F) {
            if (n == 0) continue;
            for (unsigned i = shownWidth(text[--n]); i > 0; --i) {
                echo(BACKSPACE);
                echo(' ');
                echo(BACKSPACE);
            }
            continue;
        }
        if (ch == ESCAPE) {
            echo('\\');
            echo('\r');
            echo('\n');
            n = 0;
            continue;
        }
        if (n + 1 >= room) {
            echo(BELL);
            continue;
        }
        text[n++] = ch;
        echoTyped(ch);
    }
    text[n] = ENTER;
    buffer[1] = n;
    echo('\r');
}

uint16_t consoleDeviceRead(bool raw, uint8_t* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    if (raw) {
        while (done < count) {
            bool ended = false, broke = false;
            uint8_t ch = keyboardChar(false, ended, broke);
            if (ended) break;
            buffer[done++] = ch;
        }
        return DOS_OK;
    }
    if (lineStart == lineEnd) {
        bool got = keyboardIsTerminal() ? assembleTerminalLine() : assembleStreamLine();
        if (!got) return DOS_OK;
    }
    size_t take = lineEnd - lineStart < count ? lineEnd - lineStart : count;
    std::memcpy(buffer, lineBuffer + lineStart, take);
    lineStart += take;
    done = uint16_t(take);
    return DOS_OK;
}

}  // namespace kernel

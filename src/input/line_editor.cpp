// The command-line editor: the keyboard line is read one key at a time and edited on the
// screen. The line shows from shell.editOrigin onwards and wraps at the screen's width; the cursor
// arithmetic below keeps the screen and the buffer in step.
#include "input/line_editor.h"

#include <cstring>

#include "context/context.h"
#include "dos/dos_call.h"
#include "dos/stream.h"
#include "input/completion.h"
#include "input/prompt.h"
#include "kernel/console/console.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/bios_data.h"
#include "messages/messages.h"
#include "shell/break.h"
#include "shell/shell_state.h"


namespace {

// Key codes as readKey gives them: characters as they are, extended keys 256 + scan code.
constexpr uint16_t EXTENDED = 256;
constexpr uint16_t KEY_CTRL_C = 3;
constexpr uint16_t KEY_BACKSPACE = 8;
constexpr uint16_t KEY_TAB = 9;
constexpr uint16_t KEY_ENTER = 13;
constexpr uint16_t KEY_ESCAPE = 27;
constexpr uint16_t KEY_F1 = EXTENDED + 0x3B;
constexpr uint16_t KEY_F3 = EXTENDED + 0x3D;
constexpr uint16_t KEY_F5 = EXTENDED + 0x3F;
constexpr uint16_t KEY_HOME = EXTENDED + 0x47;
constexpr uint16_t KEY_UP = EXTENDED + 0x48;
constexpr uint16_t KEY_LEFT = EXTENDED + 0x4B;
constexpr uint16_t KEY_RIGHT = EXTENDED + 0x4D;
constexpr uint16_t KEY_END = EXTENDED + 0x4F;
constexpr uint16_t KEY_DOWN = EXTENDED + 0x50;
constexpr uint16_t KEY_INSERT = EXTENDED + 0x52;
constexpr uint16_t KEY_DELETE = EXTENDED + 0x53;

constexpr size_t TEMPLATE_SIZE = 256;   // the F1/F3 template: 255 characters and the NUL

// Cursor shapes (start and end scan line): an underline for insert, a block for overstrike.
constexpr uint8_t UNDERLINE_START = 6, UNDERLINE_END = 7;
constexpr uint8_t BLOCK_START = 0, BLOCK_END = 7;

// The state of one call.
struct Editor {
    char* line;
    size_t size;              // of the caller's buffer, NUL included
    size_t limit;             // the longest line: size - 2
    size_t length = 0;
    size_t cursor = 0;        // index into line, 0..length
    bool insertMode = true;
    int16_t historyPosition = 0;   // 0 not browsing, -1 newest, -2 the one before ...
    uint16_t key = 0;
    uint16_t previousKey = 0;
    bool done = false;
    char templateLine[TEMPLATE_SIZE] = {};   // what F1 and F3 copy from
};

// --- Screen ---------------------------------------------------------------------------------

// The geometry is read from the BIOS data area on every use: a resized terminal or a program
// that changed the video mode may have changed it.
int screenWidth() {
    int width = kernel::readWord(kernel::BIOS_DATA_SEGMENT, kernel::BIOS_SCREEN_COLUMNS);
    return width > 0 ? width : 80;
}
int lastScreenRow() {
    return kernel::readByte(kernel::BIOS_DATA_SEGMENT, kernel::BIOS_SCREEN_ROWS_MINUS_ONE) + 1;
}

// Pending output must reach the screen before the cursor is read or placed.
ScreenPosition whereXY() {
    streamFlush(standardOutput);
    uint8_t row = 0, column = 0;
    kernel::getCursorPosition(row, column);
    return {uint8_t(column + 1), uint8_t(row + 1)};
}

void gotoXY(ScreenPosition at) {
    streamFlush(standardOutput);
    biosSetCursor(uint8_t(at.row - 1), uint8_t(at.column - 1));
}

// One place to the left; column 1 continues at the last column of the row above.
void cursorLeft() {
    ScreenPosition at = whereXY();
    if (at.column > 1) {
        --at.column;
    } else if (at.row > 1) {
        at.column = uint8_t(screenWidth());
        --at.row;
    }
    gotoXY(at);
}

// One place to the right; the last column continues at column 1 of the next row.
void cursorRight() {
    ScreenPosition at = whereXY();
    if (at.column < screenWidth()) {
        ++at.column;
    } else if (at.row < lastScreenRow()) {
        at.column = 1;
        ++at.row;
    }
    gotoXY(at);
}

// Where the character at `index` of the line is shown.
ScreenPosition placeOf(size_t index) {
    int width = screenWidth();
    long linear = long(shell.editOrigin.column - 1) + long(index);
    long row = shell.editOrigin.row + linear / width;
    if (row > lastScreenRow()) row = lastScreenRow();
    return {uint8_t(linear % width + 1), uint8_t(row)};
}

void writeText(const char* text, size_t count) {
    if (count) streamWrite(text, count, standardOutput);
}
void writeBlanks(size_t count) {
    while (count--) streamPutChar(' ', standardOutput);
}

// After the line has grown: a line that now runs past the last screen row has scrolled the
// screen up, and the origin with it. Takes the line as written out to its end.
void followScroll(const Editor& e) {
    int width = screenWidth();
    const ScreenPosition& origin = shell.editOrigin;
    long endRow = origin.row + (long(origin.column - 1) + long(e.length)) / width;
    long over = endRow - lastScreenRow();
    if (over <= 0) return;
    shell.editOrigin.row = uint8_t(shell.editOrigin.row > over ? shell.editOrigin.row - over : 1);
}

void showCursorShape(bool insertMode) {
    if (insertMode) kernel::setCursorShape(UNDERLINE_START, UNDERLINE_END);
    else kernel::setCursorShape(BLOCK_START, BLOCK_END);
}

// Bounded copy of a NUL-terminated text; returns the length copied.
size_t copyText(char* destination, const char* source, size_t longest) {
    size_t n = std::strlen(source);
    if (n > longest) n = longest;
    std::memcpy(destination, source, n);
    destination[n] = '\0';
    return n;
}

// Replaces the shown line by the buffer's new contents (already in e.line), cursor at its end.
void showNewLine(Editor& e) {
    e.length = e.cursor = std::strlen(e.line);
    writeText(e.line, e.length);
    followScroll(e);
}

// --- Keys -----------------------------------------------------------------------------------

void pressEnter(Editor& e) {
    if (e.length > 0) addHistoryEntry(e.line);
    streamPutChar('\n', standardOutput);
    e.done = true;
}

void pressCancel(Editor& e) {
    clearEditLine(e.line, e.size, shell.editOrigin);
    e.length = e.cursor = 0;
    if (e.key == KEY_CTRL_C && !shell.echoOn) {
        shell.echoOn = 1;
        showPrompt();
        shell.editOrigin = whereXY();
    }
}

void pressBackspace(Editor& e) {
    if (e.cursor == 0 || e.length == 0) return;
    if (e.cursor == e.length) {
        e.line[e.length - 1] = '\0';
        ScreenPosition at = whereXY();
        if (at.column == 1 && at.row > 1) {
            // The PC's backspace stops at column 1: the blank is put at the row above's end.
            ScreenPosition above{uint8_t(screenWidth()), uint8_t(at.row - 1)};
            gotoXY(above);
            streamPutChar(' ', standardOutput);
            gotoXY(above);
        } else {
            writeText("\b \b", 3);
        }
    } else {
        std::memmove(e.line + e.cursor - 1, e.line + e.cursor, e.length - e.cursor + 1);
        cursorLeft();
        ScreenPosition at = whereXY();
        writeText(e.line + e.cursor - 1, e.length - e.cursor);
        streamPutChar(' ', standardOutput);
        gotoXY(at);
    }
    --e.length;
    --e.cursor;
}

void pressDelete(Editor& e) {
    if (e.cursor == e.length || e.length == 0) return;
    std::memmove(e.line + e.cursor, e.line + e.cursor + 1, e.length - e.cursor);
    --e.length;
    ScreenPosition at = whereXY();
    writeText(e.line + e.cursor, e.length - e.cursor);
    streamPutChar(' ', standardOutput);
    gotoXY(at);
}

void pressF1(Editor& e) {
    if (std::strlen(e.templateLine) <= e.cursor || e.cursor >= e.limit) return;
    e.line[e.cursor] = e.templateLine[e.cursor];
    streamPutChar(uint8_t(e.line[e.cursor]), standardOutput);
    if (++e.cursor > e.length) {
        e.length = e.cursor;
        e.line[e.length] = '\0';
        followScroll(e);
    }
}

void pressLeft(Editor& e) {
    if (e.cursor == 0) return;
    --e.cursor;
    cursorLeft();
}

void pressRight(Editor& e) {
    if (e.cursor == e.length) {
        pressF1(e);
        return;
    }
    ++e.cursor;
    cursorRight();
}

void pressHome(Editor& e) {
    if (e.cursor == 0) return;
    gotoXY(shell.editOrigin);
    e.cursor = 0;
}

void pressEnd(Editor& e) {
    if (e.cursor >= e.length) return;
    gotoXY(shell.editOrigin);
    writeText(e.line, e.length);
    e.cursor = e.length;
}

void pressInsert(Editor& e) {
    e.insertMode = !e.insertMode;
    showCursorShape(e.insertMode);
}

void pressF3(Editor& e) {
    size_t end = std::strlen(e.templateLine);
    if (end > e.limit) end = e.limit;
    if (end <= e.length) return;
    gotoXY(placeOf(e.length));
    std::memcpy(e.line + e.length, e.templateLine + e.length, end - e.length);
    writeText(e.line + e.length, end - e.length);
    e.line[end] = '\0';
    e.length = e.cursor = end;
    followScroll(e);
}

void pressF5(Editor& e) {
    copyText(e.templateLine, e.line, TEMPLATE_SIZE - 1);
    clearEditLine(e.line, e.size, shell.editOrigin);
    streamPutChar('@', standardOutput);
    if (shell.editOrigin.row >= lastScreenRow()) streamPutChar('\n', standardOutput);
    else ++shell.editOrigin.row;
    gotoXY(shell.editOrigin);
    e.length = e.cursor = 0;
}

void pressUp(Editor& e) {
    if (e.historyPosition == INT16_MIN) return;
    char entry[TEMPLATE_SIZE];
    int16_t wanted = int16_t(e.historyPosition - 1);
    if (!getHistoryEntry(wanted, entry, TEMPLATE_SIZE)) return;
    e.historyPosition = wanted;
    std::memcpy(e.templateLine, entry, sizeof entry);
    clearEditLine(e.line, e.size, shell.editOrigin);
    copyText(e.line, e.templateLine, e.limit);
    showNewLine(e);
    // The template offers the next older entry; the shown one stays when there is none.
    if (wanted > INT16_MIN && getHistoryEntry(int16_t(wanted - 1), entry, TEMPLATE_SIZE))
        std::memcpy(e.templateLine, entry, sizeof entry);
}

void pressDown(Editor& e) {
    if (e.historyPosition == 0) return;
    copyText(e.templateLine, e.line, TEMPLATE_SIZE - 1);
    clearEditLine(e.line, e.size, shell.editOrigin);
    ++e.historyPosition;
    // Back at 0 there is no entry and the line stays empty.
    if (e.historyPosition != 0) getHistoryEntry(e.historyPosition, e.line, uint16_t(e.size - 1));
    showNewLine(e);
}

void pressTab(Editor& e) {
    if (e.cursor != e.length) {
        soundBeep();
        return;
    }
    if (e.previousKey == KEY_TAB) {
        if (!listFileNames(e.line, e.length)) return;
        showPrompt();
        shell.editOrigin = whereXY();
        showNewLine(e);
        return;
    }
    size_t before = e.length;
    completeFileName(e.line, e.length, e.size);
    gotoXY(shell.editOrigin);
    showNewLine(e);
    if (e.length < before) {   // the word got shorter: blank what is left of it on the screen
        writeBlanks(before - e.length);
        gotoXY(placeOf(e.length));
    }
}

void typeCharacter(Editor& e) {
    char ch = char(e.key);
    if (e.length >= e.limit) {
        soundBeep();
        return;
    }
    if (e.insertMode && e.cursor < e.length) {
        std::memmove(e.line + e.cursor + 1, e.line + e.cursor, e.length - e.cursor + 1);
        e.line[e.cursor] = ch;
        ++e.length;
        writeText(e.line + e.cursor, e.length - e.cursor);
        ++e.cursor;
        followScroll(e);
        gotoXY(placeOf(e.cursor));
        return;
    }
    e.line[e.cursor] = ch;
    if (e.cursor == e.length) {
        ++e.length;
        e.line[e.length] = '\0';
    }
    ++e.cursor;
    streamPutChar(uint8_t(ch), standardOutput);
    followScroll(e);
}

struct KeyAction {
    uint16_t key;
    void (*act)(Editor&);
};

// Every key the editor acts on besides the printable characters; any other key beeps.
constexpr KeyAction KEY_ACTIONS[] = {
    {KEY_ENTER, pressEnter},   {KEY_CTRL_C, pressCancel}, {KEY_ESCAPE, pressCancel},
    {KEY_BACKSPACE, pressBackspace}, {KEY_DELETE, pressDelete}, {KEY_LEFT, pressLeft},
    {KEY_RIGHT, pressRight},   {KEY_HOME, pressHome},     {KEY_END, pressEnd},
    {KEY_INSERT, pressInsert}, {KEY_F1, pressF1},         {KEY_F3, pressF3},
    {KEY_F5, pressF5},         {KEY_UP, pressUp},         {KEY_DOWN, pressDown},
    {KEY_TAB, pressTab},
};

void act(Editor& e) {
    for (const KeyAction& action : KEY_ACTIONS) {
        if (action.key == e.key) {
            action.act(e);
            return;
        }
    }
    if (e.key >= 32 && e.key <= 255) typeCharacter(e);
    else soundBeep();
}

// The next key; a pending Ctrl-Break makes it Ctrl-C whatever it was. When the keyboard input
// has ended the line is taken as it stands, as if Enter had been pressed.
uint16_t nextKey() {
    streamFlush(standardOutput);
    uint16_t key = readKey();
    if (key == KEY_CTRL_C && kernel::keyboardInputEnded()) return KEY_ENTER;
    if (checkBreak(BREAK_COMMAND)) return KEY_CTRL_C;
    return key;
}

}  // namespace

void clearEditLine(char* buffer, size_t size, ScreenPosition origin) {
    gotoXY(origin);
    writeBlanks(strnlen(buffer, size));
    std::memset(buffer, 0, size);
    gotoXY(origin);
}

void readCommandLine(char* buffer, size_t size) {
    if (size == 0) return;
    if (shell.echoOn) showPrompt();
    shell.editOrigin = whereXY();

    Editor e;
    e.line = buffer;
    e.size = size;
    e.limit = size >= 2 ? size - 2 : 0;
    std::memset(buffer, 0, size);
    showCursorShape(true);
    if (!getHistoryEntry(-1, e.templateLine, TEMPLATE_SIZE)) e.templateLine[0] = '\0';

    while (!e.done) {
        e.key = nextKey();
        act(e);
        e.previousKey = e.key;
    }
    showCursorShape(true);
    streamFlush(standardOutput);
    // On redirected input, look ahead once so that the end of the input is known as soon as
    // its last line is taken, and the command loop stops without showing one more prompt.
    uint16_t ahead;
    if (!kernel::keyboardIsTerminal()) kernel::peekKeyboard(ahead);
}

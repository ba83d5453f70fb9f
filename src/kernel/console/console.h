// The console: keyboard (host standard input as keys), screen (host output with a cursor
// model), speaker, and the Ctrl-Break key. What INT 21h 01h-0Ch and INT 10h/16h stand on.
#pragma once

#include <cstdint>

namespace kernel {

// Keyboard. A key is scan code << 8 | character; extended keys have character 0.
// On a terminal, escape sequences become extended keys and UTF-8 the active code page; Ctrl-C
// is key 3. Otherwise every byte is a key and LF or CR LF is one Enter (1C0Dh).
// readKeyboard blocks until a key is there; at the end of non-terminal input it returns 0 and
// sets the end-of-input flag (every later read does the same at once, never blocking).
uint16_t readKeyboard();                       // INT 16h 00h/10h
bool peekKeyboard(uint16_t& key);              // INT 16h 01h/11h: true when a key waits
uint8_t keyboardShiftFlags();                  // INT 16h 02h
bool keyboardInputEnded();                     // standard input reported end of file
// How many key reads so far found the input ended (readKeyboard returning 0, whichever
// service asked). The critical-error layer compares it around INT 24h.
uint32_t keyboardEndReads();
bool keyboardIsTerminal();                     // host standard input is a terminal
// 0Ch's flush: drops keys typed ahead on a terminal. Input from a file or pipe is not
// type-ahead and is kept, so that scripted answers survive a flush.
void flushKeyboard();

// What the keyboard has taken from the host but not handed out yet. A secondary shell run in
// a forked copy of the process reads the same host input, so the caller adopts the copy's
// state at its end; otherwise keys the copy used would come again (and keys it read ahead be
// lost).
struct KeyboardState {
    uint16_t keys[64];         // decoded keys waiting, oldest first
    uint16_t keyCount;
    uint16_t byteCount;        // host bytes read but not yet keys
    uint8_t bytes[4096];
    bool ended;                // the host input has ended
    bool afterCarriageReturn;  // a LF next is the rest of a CR LF
};
KeyboardState keyboardState();
void setKeyboardState(const KeyboardState& state);

// DOS character I/O over standard input and output (handles 0 and 1), as 01h-0Ch give it.
// When handle 0 is the console the keys come from the keyboard; an extended key is handed out
// as a 0 byte first and its scan code at the next read. When handle 0 is a file its bytes are
// read (Ctrl-Z at its end). At the end of keyboard input the result is 0 with no scan code
// after it (see keyboardInputEnded). With `checkBreak`, key 3 prints "^C" and raises INT 23h
// (the read goes on when the handler returns; a program it ends gets 3 back).
uint8_t consoleReadChar(bool echo, bool checkBreak);    // 01h (echo), 07h, 08h
bool consoleDirectInput(uint8_t& ch);                   // 06h DL=FFh: false when no key waits
bool consoleCharReady();                                // 0Bh (checks for Ctrl-C)
// 0Ah: buffer in DOS layout (max, count, text, CR). Echoes what is typed on handle 1.
void consoleReadLine(uint8_t* buffer);
void consoleWriteChar(uint8_t ch, bool checkBreak);     // 02h (checked), 06h
void consoleWriteString(const uint8_t* text);           // 09h: up to the '$'

// Reads of the CON device: raw takes `count` keys as they come; cooked gives a line at a time,
// ending in CR LF, echoed on the screen when the keyboard is a terminal. 0 bytes at the end of
// keyboard input.
uint16_t consoleDeviceRead(bool raw, uint8_t* buffer, uint16_t count, uint16_t& done);
// Console output to a host output (1 or 2): code page to UTF-8 when it is a terminal, the
// exact bytes otherwise; the cursor model follows what reaches the screen.
void consoleOutput(int hostFd, const uint8_t* text, uint32_t length);
// Code page to UTF-8 also for host outputs that are not terminals (control bytes unchanged).
void setUtf8Output(bool on);

// Screen: host standard output when that is a terminal, otherwise host standard error. On a
// terminal: code page to UTF-8, cursor placement as terminal movement. Otherwise the exact
// bytes and no escape sequences; the cursor model is kept all the same. Rows and columns
// count from 0 here (BIOS form).
void screenWriteChar(uint8_t ch);              // teletype output with control characters
void screenWrite(const uint8_t* text, uint32_t length);
void setCursorPosition(uint8_t row, uint8_t column);    // INT 10h 02h
void getCursorPosition(uint8_t& row, uint8_t& column);  // INT 10h 03h
// Clears the screen in `attribute` (colours as the BIOS has them) and homes the cursor.
void clearScreen(uint8_t attribute);
void scrollWindow(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                  uint8_t bottom, uint8_t right);       // INT 10h 06h/07h
// INT 10h 01h: a tall cursor (three lines or more) is a block, a short one an underline,
// start line bit 5 hides it.
void setCursorShape(uint8_t startLine, uint8_t endLine);
void getCursorShape(uint8_t& startLine, uint8_t& endLine);
uint16_t screenColumns();
uint16_t screenRows();
bool screenIsTerminal();

// Speaker: a tone of `hertz` for `milliseconds`, then `pause` milliseconds of silence. A BEL
// and the waits on a terminal; silent and immediate otherwise.
void soundTone(uint16_t hertz, uint16_t milliseconds, uint16_t pause);

// Ctrl-Break: 3301h/3300h checking flag.
bool breakCheckingOn();
void setBreakChecking(bool on);
// True when a Ctrl-C waits at the front of the keyboard queue or a host SIGINT is pending.
bool ctrlBreakPending();
// The check DOS makes during its calls: with `always` or BREAK ON, a pending Ctrl-Break is
// taken from the queue, "^C" printed and INT 23h raised. True when that ended the running
// program (the caller then returns at once).
bool checkCtrlBreak(bool always);
// Raises INT 23h through the vector table. When the handler asks to end the running program
// (carry set on return) a program in the CPU is ended with exit kind 1 and true returned.
// With no program to end (the native shell is the caller) the answer is false and the caller
// goes on, as after a handler that returns with IRET.
bool raiseCtrlBreak();

// Sets up the console: raw mode when standard input is a terminal (restored at exit, on
// SIGTERM, SIGHUP, SIGQUIT and crashes, which are then re-raised), the screen size into the
// BIOS data area, SIGINT counted as Ctrl-Break, and the critical-error handler's defaults.
void initialiseConsole();
// Puts the terminal back as it was. Safe to call more than once and from a signal handler.
void restoreConsole();

}  // namespace kernel

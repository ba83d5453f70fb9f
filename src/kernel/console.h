// The console: keyboard (host standard input as keys), screen (host output with a cursor
// model), speaker, and the Ctrl-Break key. What INT 21h 01h-0Ch and INT 10h/16h stand on.
#pragma once

#include <cstdint>

namespace kernel {

// Keyboard. A key is scan code << 8 | character; extended keys have character 0 (or E0h).
// Blocks until a key is there; at the end of non-terminal input returns 0 and sets the
// end-of-input flag (every later read does the same at once, never blocking).
uint16_t readKeyboard();                       // INT 16h 00h/10h
bool peekKeyboard(uint16_t& key);              // INT 16h 01h/11h: true when a key waits
uint8_t keyboardShiftFlags();                  // INT 16h 02h
bool keyboardInputEnded();                     // standard input reported end of file
void flushKeyboard();                          // 0Ch's flush

// DOS character input over the keyboard, as 01h, 06h, 07h and 08h give it: the extended-key
// 0 prefix is handed out as a 0 byte first. With `checkBreak`, key 3 raises INT 23h.
uint8_t consoleReadChar(bool echo, bool checkBreak);
bool consoleCharReady();                       // 0Bh
// 0Ah: buffer in DOS layout (max, count, text, CR). Echoes what is typed.
void consoleReadLine(uint8_t* buffer);

// Screen. On a terminal: code page to UTF-8, cursor placement as terminal movement.
// Otherwise the exact bytes; the cursor model is kept all the same.
void screenWriteChar(uint8_t ch);              // teletype output with control characters
void screenWrite(const uint8_t* text, uint32_t length);
void setCursorPosition(uint8_t row, uint8_t column);    // INT 10h 02h
void getCursorPosition(uint8_t& row, uint8_t& column);  // INT 10h 03h
void clearScreen(uint8_t attribute);
void scrollWindow(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                  uint8_t bottom, uint8_t right);       // INT 10h 06h/07h
void setCursorShape(uint8_t startLine, uint8_t endLine);
uint16_t screenColumns();
uint16_t screenRows();
bool screenIsTerminal();

// Speaker: a tone of `hertz` for `milliseconds`, then `pause` milliseconds of silence.
void soundTone(uint16_t hertz, uint16_t milliseconds, uint16_t pause);

// Ctrl-Break: 3301h/3300h checking flag, and the pending host SIGINT count.
bool breakCheckingOn();
void setBreakChecking(bool on);
// Raises INT 23h through the vector table; returns true when the handler asked to end the
// running program (carry set on return, or a far return). The shell's own handler never does.
bool raiseCtrlBreak();

// Sets up the terminal (raw mode when standard input is a terminal); restores it at exit,
// on signals and on crashes.
void initialiseConsole();
void restoreConsole();

}  // namespace kernel

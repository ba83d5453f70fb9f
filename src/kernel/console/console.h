// The console: keyboard (host standard input as keys), the text screen and how it reaches the
// host, speaker, and the Ctrl-Break key. What INT 21h 01h-0Ch and INT 10h/16h stand on.
#pragma once

#include <cstddef>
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
// Takes the first Ctrl-C out of the queue wherever it stands (a host break behind keys typed
// before it); false when there is none.
bool takeBreakKey();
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
// True when the last consoleReadChar met the end of a redirected handle 0 (a file read to its
// end, the NUL device): its Ctrl-Z was no key.
bool redirectedInputEnded();
bool consoleDirectInput(uint8_t& ch);                   // 06h DL=FFh: false when no key waits
bool consoleCharReady();                                // 0Bh (checks for Ctrl-C)
// 0Ah: buffer in DOS layout (max, count, text, CR). Echoes what is typed on handle 1.
// `bytesThere`: how many bytes the buffer can have at most (where the address space ends).
void consoleReadLine(uint8_t* buffer, uint32_t bytesThere = 258);
void consoleWriteChar(uint8_t ch, bool checkBreak);     // 02h (checked), 06h
void consoleWriteString(const uint8_t* text, uint16_t limit);   // 09h: up to the '$' or limit
// Handle 1 is the console writing the screen (not standard error).
bool standardOutputIsScreen();

// Reads of the CON device: raw takes `count` keys as they come; cooked gives a line at a time,
// ending in CR LF, echoed on the screen when the keyboard is a terminal. 0 bytes at the end of
// keyboard input.
uint16_t consoleDeviceRead(bool raw, uint8_t* buffer, uint16_t count, uint16_t& done);
// Console output to a host output (1 or 2; -1 is the screen): code page to UTF-8 when it is
// a terminal, the exact bytes otherwise; the cells and the cursor follow what reaches the screen.
void consoleOutput(int hostFd, const uint8_t* text, uint32_t length);
// Code page to UTF-8 also for host outputs that are not terminals (control bytes unchanged).
void setUtf8Output(bool on);

// The screen: a text screen in DOS memory (B800h, or B000h in mode 7) whose cells are the truth
// for what is shown, shown through host standard output. At a terminal, teletype output
// scrolls as a line-mode program's does (code page as UTF-8) until a program takes the screen
// (places the cursor, writes cells or video memory, scrolls, sets a mode); then the terminal's
// alternate buffer shows the cells until the shell gets the screen back. Without a terminal
// the exact bytes go out, and rows written directly follow as text when the program ends,
// clears or scrolls the screen, writes through the console or reads a key. The shell's line
// mode has the terminal's size; programs get the PC's 80x25, or the mode and font they set.
// Rows and columns count from 0 here (BIOS form).
void screenWriteChar(uint8_t ch);              // teletype output with control characters
void screenWrite(const uint8_t* text, uint32_t length);
// The questions that must be answered: on the screen at a terminal, otherwise on host
// standard error, so that captured output stays clean.
void questionWrite(const uint8_t* text, uint32_t length);
bool questionsGoToError();
void setCursorPosition(uint8_t row, uint8_t column);    // the shell's own cursor moves
void getCursorPosition(uint8_t& row, uint8_t& column);
// Clears the screen in `attribute` (colours as the BIOS has them) and homes the cursor.
void clearScreen(uint8_t attribute);
// INT 10h 01h: a tall cursor (three lines or more) is a block, a short one an underline,
// start line bit 5 hides it.
void setCursorShape(uint8_t startLine, uint8_t endLine);
void getCursorShape(uint8_t& startLine, uint8_t& endLine);
uint16_t screenColumns();
uint16_t screenRows();
bool screenIsTerminal();

// INT 10h for programs (page numbers 0-7; the active page is the one shown).
void videoSetMode(uint8_t request);            // 00h: bit 7 keeps the cells
void videoSetFont(uint8_t characterHeight);    // 11h: rows = scan lines / height
void videoSelectScanLines(uint8_t choice);     // 12h BL=30h: 0 200, 1 350, 2 400
void videoSelectPage(uint8_t page);            // 05h
void videoSetCursor(uint8_t page, uint8_t row, uint8_t column);    // 02h
void videoGetCursor(uint8_t page, uint8_t& row, uint8_t& column);  // 03h
void videoScroll(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                 uint8_t bottom, uint8_t right);                   // 06h/07h
uint16_t videoReadCell(uint8_t page);          // 08h: attribute << 8 | character
void videoWriteCells(uint8_t page, uint8_t ch, uint8_t attribute, uint16_t count,
                     bool withAttribute);      // 09h, 0Ah
void videoTeletype(uint8_t ch);                // 0Eh
void videoWriteString(uint8_t how, uint8_t page, uint8_t attribute, uint8_t row, uint8_t column,
                      const uint8_t* text, uint16_t count);         // 13h
// The video ports (CRTC 3D4h/3D5h, status 3DAh, and the mono ones): false for other ports.
bool videoPortIn(uint16_t port, uint8_t& value);
void videoPortOut(uint16_t port, uint8_t value);

// Full-screen use by native code (the system drive's programs): take the screen now, draw
// into the cells of the active page (screenCells() in kernel/console/video.h, or the video
// services above), refresh, read keys with readKeyboard (which draws first), and give the
// screen back without leaving anything of it in the line-mode screen.
void screenBeginFullView();
void screenRefresh();
void screenEndFullView();

// The screen's moments: the CPU's ticks (about 30 a second while code runs at a terminal), a
// key read (`waiting`: one that blocks), and the shell getting the screen back after a program.
// While programs run the screen is the PC's (80x25 unless they set another mode); the shell
// has the terminal's size.
void screenTick();
void screenBeforeKeyRead(bool waiting);
void screenProgramStarts();
void screenReturnsToShell();
// Code is about to run in the CPU with none running yet (a program, or a handler raised from
// native code): from now on the cells may change behind the kernel's back.
void screenBeforeCode();
// The size line-mode output has: the terminal's (asked afresh) while it shows text as lines,
// the screen's otherwise. For text paged on the terminal.
void lineModeSize(uint16_t& columns, uint16_t& rows);

// The screen as a forked copy of the process (a secondary shell) leaves it, for the caller to
// adopt: screenStateSize bytes.
size_t screenStateSize();
void saveScreenState(void* into);
void restoreScreenState(const void* from);

// Speaker: a tone of `hertz` for `milliseconds`, then `pause` milliseconds of silence. A BEL
// and the waits on a terminal; silent and immediate otherwise.
void soundTone(uint16_t hertz, uint16_t milliseconds, uint16_t pause);

// Ctrl-Break: 3301h/3300h checking flag.
bool breakCheckingOn();
void setBreakChecking(bool on);
// True when a Ctrl-C waits at the front of the keyboard queue (a host SIGINT is queued first).
bool ctrlBreakPending();
// The check DOS makes during its calls: with `always` or BREAK ON, a pending Ctrl-Break is
// taken from the queue, "^C" printed and INT 23h raised. True when that ended the running
// program (the caller then returns at once).
bool checkCtrlBreak(bool always);
// A host break during a program's run: its Ctrl-C is served even behind keys typed before it
// (only a signal reaches a program that loops). True when the program was ended.
bool serveBreakAnywhere();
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

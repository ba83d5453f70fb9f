// The host terminal beneath the console: which host descriptors are terminals, raw mode and
// its restoration on every exit path, the window size, and the decoding of what a terminal
// sends for a key (xterm, VT100/VT220, tmux and linux console sequences, UTF-8) into BIOS keys.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdint>
#include <span>

namespace kernel {

constexpr int HOST_INPUT = 0;
constexpr int HOST_OUTPUT = 1;
constexpr int HOST_ERROR = 2;

// Looks at the three host descriptors once (again after `refresh`).
void detectTerminals();
bool hostIsTerminal(int fd);

// Raw mode on host standard input when it is a terminal: no echo, no line editing, no
// output processing, no signals from keys except Ctrl-C, which comes as SIGINT (so that it
// reaches a program in a loop) and then as key 3. When standard input is not a terminal but the
// screen is (and we are in its foreground), only the terminal's echo of control characters is
// turned off, so that a Ctrl-C typed there shows once, as the console's "^C"; enterRawMode
// then returns false. The saved settings come back with leaveRawMode, which is
// async-signal-safe and does nothing when nothing was changed.
bool enterRawMode();
void leaveRawMode();
// In raw mode, Ctrl-C as a signal (while a program runs in the CPU) or as key 3 in its place
// among the keys (while the shell itself reads them). Nothing outside raw mode.
void setBreakSignal(bool on);
// atexit and the fatal-signal handlers (SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) that restore the terminal and re-raise; SIGINT counted into hostBreaks;
// SIGWINCH noted for the screen size.
void installConsoleSignalHandlers();
// Runs first in those fatal-signal handlers (so it must be async-signal-safe): what the process
// must not leave behind when it dies (temporary files, child processes). One hook; nullptr: none.
using FatalSignalHook = void (*)(int signalNumber);
void setFatalSignalHook(FatalSignalHook hook);
// Host SIGINTs not yet queued as Ctrl-C. Atomic: the keyboard takes them off while the handler
// may add one (a plain read-modify-write would lose that one).
extern std::atomic<sig_atomic_t> hostBreaks;
static_assert(std::atomic<sig_atomic_t>::is_always_lock_free);
// Where each host break stands among the bytes of a terminal's input: the count of bytes
// received before it (read already, or waiting in the terminal when the signal came), for the
// oldest BREAK_POSITIONS breaks not yet taken. The keyboard keeps hostBytesReceived.
constexpr int BREAK_POSITIONS = 8;
extern volatile sig_atomic_t hostBytesReceived;
extern volatile sig_atomic_t breakPositions[BREAK_POSITIONS];
extern volatile sig_atomic_t breaksPositioned;   // breaks given a position, ever (wraps)
extern volatile sig_atomic_t windowResized;
// Set once a cursor shape was sent, so that leaving puts the terminal's own back.
extern volatile sig_atomic_t cursorShapeChanged;
// Set while the screen is drawn in the terminal's alternate buffer, so that every way out
// (exit, fatal signals) goes back to the normal one.
extern volatile sig_atomic_t alternateScreenOn;

// The size of the terminal behind `fd`; false when it is not one or does not say.
bool terminalWindowSize(int fd, uint16_t& columns, uint16_t& rows);

// Decodes the first key in `bytes` (what a terminal sent). Returns the number of bytes that
// make it, with the BIOS key in `key` (0 when the bytes make no key, e.g. a character the code
// page lacks or a sequence not known); returns 0 when `bytes` could be the start of a longer
// sequence and `final` is false (more bytes are on their way). With `final`, a lone ESC is the
// Esc key.
uint32_t decodeTerminalKey(std::span<const uint8_t> bytes, bool final, uint16_t& key);
// The BIOS key of an ordinary character (its US keyboard scan code with it).
uint16_t biosKeyOfCharacter(uint8_t ch);

}  // namespace kernel

namespace kernel {
// Asks the terminal where its cursor is (the screen is `screenFd`, its answer comes on
// standard input); keys that arrive meanwhile stay queued. False when it does not answer.
bool askTerminalCursor(int screenFd, uint16_t& row, uint16_t& column);
}  // namespace kernel

namespace kernel {
// The console's parts that initialiseConsole starts, in this order.
void resetKeyboard();                // keyboard.cpp: an empty queue, input not ended
void resetConsoleInput();            // keyboard_dos.cpp: no half-read key or line
void initialiseScreen();              // screen.cpp: which host output, its size, the cursor
}  // namespace kernel

// The host terminal: raw mode on standard input and putting it back on every way out (normal
// exit, fatal signals, crashes of the emulated program that take the process down), and the
// signals the console listens to (SIGINT as Ctrl-Break, SIGWINCH for the screen size).
#include "kernel/console/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "base/host_memory.h"
#include "kernel/console/console_output.h"

namespace kernel {

std::atomic<sig_atomic_t> hostBreaks = 0;
volatile sig_atomic_t hostBytesReceived = 0;
volatile sig_atomic_t breakPositions[BREAK_POSITIONS] = {};
volatile sig_atomic_t breaksPositioned = 0;
volatile sig_atomic_t windowResized = 0;
volatile sig_atomic_t cursorShapeChanged = 0;
volatile sig_atomic_t alternateScreenOn = 0;

namespace {

bool terminalFd[3] = {};
// The one terminal whose settings were changed (raw mode on standard input, or only the echo
// of control characters on the screen) and how it was before.
struct termios savedSettings;
volatile sig_atomic_t rawModeOn = 0;      // settings of changedFd are changed
volatile sig_atomic_t changedFd = -1;
// A forked copy of the machine (a secondary shell run elsewhere) must not put the terminal
// back under the process that still uses it.
pid_t rawModeOwner = 0;
bool handlersInstalled = false;
FatalSignalHook fatalSignalHook = nullptr;
// The process that started the console (a forked copy must not end the alternate screen).
pid_t consoleOwner = 0;
pid_t rawModeOwnerOrSelf() { return consoleOwner ? consoleOwner : getpid(); }

// The cursor as the user had it (shape and visibility), reset along with the settings.
constexpr char CURSOR_RESET[] = "\x1b[0 q\x1b[?25h";

constexpr int FATAL_SIGNALS[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                                 SIGABRT};
// What each signal did before ours (the default, or a sanitizer's or fuzzer's report).
struct sigaction previousActions[NSIG];

// The full-screen view's way out: colours, the user's cursor, the normal buffer.
constexpr char ALTERNATE_SCREEN_LEAVE[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";

void leaveAlternateScreen() {
    if (!alternateScreenOn || getpid() != rawModeOwnerOrSelf()) return;
    alternateScreenOn = 0;
    ssize_t ignored = write(HOST_OUTPUT, ALTERNATE_SCREEN_LEAVE, sizeof ALTERNATE_SCREEN_LEAVE - 1);
    (void)ignored;
}

void onFatalSignal(int signalNumber) {
    if (fatalSignalHook) fatalSignalHook(signalNumber);
    writeQueuedOutputFromSignal();
    leaveAlternateScreen();
    leaveRawMode();
    // Back to the action from before and raise again, so the process ends the way it would
    // have.
    sigaction(signalNumber, &previousActions[signalNumber], nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signalNumber);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signalNumber);
}

// Host memory gone with no reserve left: what a fatal signal puts right, before the message
// of memory running out comes after what the program wrote.
void beforeLackOfHostMemoryEnds() {
    if (fatalSignalHook) fatalSignalHook(SIGTERM);
    writeQueuedOutputFromSignal();
    leaveAlternateScreen();
    leaveRawMode();
}

// A Ctrl-C typed after other keys that have not been read yet (a paste, a slow link) belongs
// behind them: the bytes the terminal still holds are counted with it.
void onInterrupt(int) {
    int waiting = 0;
    if (terminalFd[HOST_INPUT] && ioctl(HOST_INPUT, FIONREAD, &waiting) != 0) waiting = 0;
    breakPositions[breaksPositioned % BREAK_POSITIONS] = hostBytesReceived + waiting;
    breaksPositioned = breaksPositioned + 1;
    ++hostBreaks;
}
void onWindowChange(int) { windowResized = 1; }

void atExit() {
    leaveAlternateScreen();
    leaveRawMode();
}

void handle(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, &previousActions[signalNumber]);
}

}  // namespace

void detectTerminals() {
    for (int fd = 0; fd < 3; ++fd) terminalFd[fd] = isatty(fd) == 1;
}

bool hostIsTerminal(int fd) { return fd >= 0 && fd < 3 && terminalFd[fd]; }

namespace {

// With the keys coming from a file or pipe, a Ctrl-C typed at the terminal still reaches us
// as SIGINT, and the terminal echoes it as "^C" before the console prints its own. The
// terminal's echo of control characters is turned off while we run. Only from the foreground
// process group: changing a terminal's settings from the background would stop the process.
void quietControlEcho() {
    int screen = terminalFd[HOST_OUTPUT] ? HOST_OUTPUT : terminalFd[HOST_ERROR] ? HOST_ERROR : -1;
    if (screen < 0 || tcgetpgrp(screen) != getpgrp()) return;
    struct termios settings;
    if (tcgetattr(screen, &settings) != 0 || !(settings.c_lflag & ECHOCTL)) return;
    savedSettings = settings;
    settings.c_lflag &= ~tcflag_t(ECHOCTL);
    if (tcsetattr(screen, TCSANOW, &settings) != 0) return;
    changedFd = screen;
    rawModeOn = 1;
    rawModeOwner = getpid();
}

}  // namespace

bool enterRawMode() {
    if (rawModeOn) return changedFd == HOST_INPUT;
    if (!terminalFd[HOST_INPUT]) {
        quietControlEcho();
        return false;
    }
    if (tcgetattr(HOST_INPUT, &savedSettings) != 0) return false;
    struct termios raw = savedSettings;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~OPOST;
    // Ctrl-C is a plain key 3 among the others, in the order typed, while the shell reads; while
    // a program runs it is a signal (setBreakSignal; nothing typed ahead is flushed by it), as
    // only a signal reaches a program that loops without calling DOS. The other signal keys
    // are plain keys.
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
    raw.c_lflag |= NOFLSH;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VINTR] = 3;
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(HOST_INPUT, TCSANOW, &raw) != 0) return false;
    changedFd = HOST_INPUT;
    rawModeOn = 1;
    rawModeOwner = getpid();
    return true;
}

void setBreakSignal(bool on) {
    if (!rawModeOn || changedFd != HOST_INPUT) return;
    struct termios settings;
    if (tcgetattr(HOST_INPUT, &settings) != 0) return;
    bool now = settings.c_lflag & ISIG;
    if (now == on) return;
    settings.c_lflag = on ? (settings.c_lflag | ISIG) : (settings.c_lflag & ~tcflag_t(ISIG));
    tcsetattr(HOST_INPUT, TCSANOW, &settings);
}

void leaveRawMode() {
    if (!rawModeOn || getpid() != rawModeOwner) return;
    rawModeOn = 0;
    // Put back even when the process was moved to the background meanwhile (SIGTTOU would
    // stop it at its very end otherwise).
    sigset_t ttou, before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    tcsetattr(changedFd, TCSANOW, &savedSettings);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    int screen = terminalFd[HOST_OUTPUT] ? HOST_OUTPUT : terminalFd[HOST_ERROR] ? HOST_ERROR : -1;
    if (screen >= 0 && cursorShapeChanged) {
        ssize_t ignored = write(screen, CURSOR_RESET, sizeof CURSOR_RESET - 1);
        (void)ignored;
    }
}

void setFatalSignalHook(FatalSignalHook hook) { fatalSignalHook = hook; }

void installConsoleSignalHandlers() {
    consoleOwner = getpid();
    if (handlersInstalled) return;
    handlersInstalled = true;
    std::atexit(atExit);
    setHostMemoryExhaustedHook(beforeLackOfHostMemoryEnds);
    for (int signalNumber : FATAL_SIGNALS) handle(signalNumber, onFatalSignal, SA_NODEFER);
    // No SA_RESTART: a read waiting for keys comes back, so the break is seen at once.
    handle(SIGINT, onInterrupt, 0);
    handle(SIGWINCH, onWindowChange, SA_RESTART);
}

bool terminalWindowSize(int fd, uint16_t& columns, uint16_t& rows) {
    struct winsize size = {};
    if (!hostIsTerminal(fd) || ioctl(fd, TIOCGWINSZ, &size) != 0) return false;
    if (size.ws_col == 0 || size.ws_row == 0) return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

}  // namespace kernel

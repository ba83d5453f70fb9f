// The keyboard: host standard input becomes BIOS keys in a queue. A terminal's bytes are
// decoded (escape sequences, UTF-8; a lone Esc told from a sequence by a short wait); other
// input gives one key per byte with LF or CR LF as one Enter, and its end is reported, never
// waited for again. A host SIGINT puts Ctrl-C into the queue: on a terminal behind the keys typed
// before it, otherwise at the front.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kernel/console/console.h"
#include "kernel/console/console_output.h"
#include "kernel/console/terminal.h"

namespace kernel {
namespace {

constexpr int ESCAPE_TIMEOUT_MS = 50;
constexpr int CURSOR_ANSWER_TIMEOUT_MS = 300;
constexpr uint16_t CTRL_C_KEY = 0x2E03;
constexpr uint16_t ENTER_KEY = 0x1C0D;

constexpr size_t QUEUE_SIZE = 64;
uint16_t queue[QUEUE_SIZE];
size_t queueHead = 0, queueCount = 0;

uint8_t input[4096];
size_t inputStart = 0, inputEnd = 0;
bool inputEnded = false;
bool afterCarriageReturn = false;   // the LF of a CR LF is not a key of its own
uint32_t endReads = 0;              // reads that found the input ended

void push(uint16_t key) {
    if (queueCount == QUEUE_SIZE) return;   // the BIOS beeps; we drop
    queue[(queueHead + queueCount++) % QUEUE_SIZE] = key;
}
void pushFront(uint16_t key) {
    if (queueCount == QUEUE_SIZE) --queueCount;
    queueHead = (queueHead + QUEUE_SIZE - 1) % QUEUE_SIZE;
    queue[queueHead] = key;
    ++queueCount;
}
uint16_t pop() {
    uint16_t key = queue[queueHead];
    queueHead = (queueHead + 1) % QUEUE_SIZE;
    --queueCount;
    return key;
}

void decodeInput(bool final, size_t end);
bool readHost(int timeout, size_t most = sizeof input);
sig_atomic_t breaksTaken = 0;

// The bytes before a terminal's break: all read and decoded into the queue, so that the
// Ctrl-C goes in behind them.
void takeBytesBefore(sig_atomic_t position) {
    while (position - hostBytesReceived > 0 && !inputEnded) {
        size_t missing = size_t(position - hostBytesReceived);
        if (!readHost(0, missing)) break;   // not there after all
    }
    size_t after = position - hostBytesReceived < 0 ? size_t(hostBytesReceived - position) : 0;
    size_t end = inputEnd - inputStart > after ? inputEnd - after : inputStart;
    decodeInput(false, end);
}

void takeHostBreaks() {
    while (hostBreaks > 0) {
        --hostBreaks;
        if (keyboardIsTerminal() && breaksPositioned - breaksTaken <= BREAK_POSITIONS &&
            breaksPositioned - breaksTaken > 0) {
            takeBytesBefore(breakPositions[breaksTaken % BREAK_POSITIONS]);
            ++breaksTaken;
            push(CTRL_C_KEY);
        } else {
            breaksTaken = breaksPositioned;
            pushFront(CTRL_C_KEY);
        }
    }
}

// Reads what the host has within `timeout` ms (-1: wait). False when nothing came: timeout,
// a signal, or the end of the input (then inputEnded is set).
bool readHost(int timeout, size_t most) {
    if (inputEnded) return false;
    if (inputStart == inputEnd) inputStart = inputEnd = 0;
    if (inputEnd == sizeof input) {
        if (inputStart == 0) return true;
        std::memmove(input, input + inputStart, inputEnd - inputStart);
        inputEnd -= inputStart;
        inputStart = 0;
    }
    flushConsoleOutput();   // what was written before the keys are asked for
    struct pollfd p = {HOST_INPUT, POLLIN, 0};
    int ready = poll(&p, 1, timeout);
    if (ready <= 0) return false;
    size_t room = sizeof input - inputEnd;
    ssize_t n = read(HOST_INPUT, input + inputEnd, most < room ? most : room);
    if (n > 0) {
        inputEnd += size_t(n);
        hostBytesReceived = hostBytesReceived + sig_atomic_t(n);
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    inputEnded = true;
    return false;
}

// Turns complete terminal sequences into keys; with `final` an unfinished one is taken as is.
// Only as many as the queue holds: the rest stays undecoded until keys are taken (a paste of
// a long line arrives in one read).
void decodeInput(bool final, size_t end) {
    while (inputStart < end && queueCount < QUEUE_SIZE) {
        uint16_t key;
        uint32_t used = decodeTerminalKey({input + inputStart, end - inputStart}, final, key);
        if (used == 0) break;
        inputStart += used;
        if (key) push(key);
    }
}

// The key at the front of the queue (after any host break was queued), taken off with
// `remove`; false when the queue is empty.
bool queuedKey(bool remove, uint16_t& key) {
    takeHostBreaks();
    if (!queueCount) return false;
    key = remove ? pop() : queue[queueHead];
    return true;
}

// Reads more host input, waiting for it with `wait`. False when no more can come now and no
// host break has queued a key meanwhile.
bool moreInput(bool wait) {
    if (readHost(wait ? -1 : 0) || (wait && !inputEnded)) return true;
    takeHostBreaks();
    return queueCount != 0;
}

bool obtainTerminalKey(bool wait, bool remove, uint16_t& key) {
    for (;;) {
        if (queuedKey(remove, key)) return true;
        decodeInput(false, inputEnd);
        if (queueCount) continue;
        if (inputStart < inputEnd) {   // the start of a sequence: wait briefly for the rest
            if (!readHost(ESCAPE_TIMEOUT_MS)) decodeInput(true, inputEnd);
            continue;
        }
        if (inputEnded || !moreInput(wait)) return false;
    }
}

bool obtainByteKey(bool wait, bool remove, uint16_t& key) {
    for (;;) {
        if (queuedKey(remove, key)) return true;
        if (inputStart < inputEnd) {
            uint8_t byte = input[inputStart];
            if (byte == '\n' && afterCarriageReturn) {
                ++inputStart;
                afterCarriageReturn = false;
                continue;
            }
            key = byte == '\r' || byte == '\n' ? ENTER_KEY : biosKeyOfCharacter(byte);
            if (remove) {
                ++inputStart;
                afterCarriageReturn = byte == '\r';
            }
            return true;
        }
        if (inputEnded || !moreInput(wait)) return false;
    }
}

bool obtainKey(bool wait, bool remove, uint16_t& key) {
    return keyboardIsTerminal() ? obtainTerminalKey(wait, remove, key)
                                : obtainByteKey(wait, remove, key);
}

}  // namespace

void resetKeyboard() {
    queueHead = queueCount = 0;
    inputStart = inputEnd = 0;
    inputEnded = false;
    afterCarriageReturn = false;
}

KeyboardState keyboardState() {
    KeyboardState state{};
    static_assert(sizeof state.keys / sizeof state.keys[0] == QUEUE_SIZE);
    static_assert(sizeof state.bytes == sizeof input);
    for (size_t i = 0; i < queueCount; ++i) state.keys[i] = queue[(queueHead + i) % QUEUE_SIZE];
    state.keyCount = uint16_t(queueCount);
    state.byteCount = uint16_t(inputEnd - inputStart);
    std::memcpy(state.bytes, input + inputStart, state.byteCount);
    state.ended = inputEnded;
    state.afterCarriageReturn = afterCarriageReturn;
    return state;
}

void setKeyboardState(const KeyboardState& state) {
    resetKeyboard();
    queueCount = state.keyCount < QUEUE_SIZE ? state.keyCount : QUEUE_SIZE;
    for (size_t i = 0; i < queueCount; ++i) queue[i] = state.keys[i];
    inputEnd = state.byteCount < sizeof input ? state.byteCount : sizeof input;
    std::memcpy(input, state.bytes, inputEnd);
    inputEnded = state.ended;
    afterCarriageReturn = state.afterCarriageReturn;
}

bool keyboardIsTerminal() { return hostIsTerminal(HOST_INPUT); }

uint16_t readKeyboard() {
    uint16_t key = 0;
    screenBeforeKeyRead(true);
    if (obtainKey(true, true, key)) return key;
    ++endReads;
    return 0;
}

uint32_t keyboardEndReads() { return endReads; }

bool peekKeyboard(uint16_t& key) {
    screenBeforeKeyRead(false);
    return obtainKey(false, false, key);
}

uint8_t keyboardShiftFlags() { return 0; }

bool takeBreakKey() {
    takeHostBreaks();
    for (size_t i = 0; i < queueCount; ++i) {
        size_t at = (queueHead + i) % QUEUE_SIZE;
        if ((queue[at] & 0xFF) != 3) continue;
        for (size_t j = i; j + 1 < queueCount; ++j)
            queue[(queueHead + j) % QUEUE_SIZE] = queue[(queueHead + j + 1) % QUEUE_SIZE];
        --queueCount;
        return true;
    }
    return false;
}

bool keyboardInputEnded() {
    return inputEnded && queueCount == 0 && inputStart == inputEnd && hostBreaks == 0;
}

void flushKeyboard() {
    if (!keyboardIsTerminal()) return;
    while (readHost(0)) inputStart = inputEnd;
    inputStart = inputEnd = 0;
    queueCount = 0;
}

bool askTerminalCursor(int screenFd, uint16_t& row, uint16_t& column) {
    if (!keyboardIsTerminal()) return false;
    static const char QUERY[] = "\x1b[6n";
    flushConsoleOutput();
    if (write(screenFd, QUERY, sizeof QUERY - 1) != ssize_t(sizeof QUERY - 1)) return false;
    for (int rounds = 0; rounds < 16; ++rounds) {
        // Look for ESC [ row ; column R among what came; anything else stays input.
        for (size_t i = inputStart; i + 1 < inputEnd; ++i) {
            if (input[i] != 0x1B || input[i + 1] != '[') continue;
            unsigned r = 0, c = 0;
            size_t j = i + 2;
            while (j < inputEnd && input[j] >= '0' && input[j] <= '9') r = r * 10 + (input[j++] - '0');
            if (j >= inputEnd || input[j] != ';') continue;
            ++j;
            while (j < inputEnd && input[j] >= '0' && input[j] <= '9') c = c * 10 + (input[j++] - '0');
            if (j >= inputEnd || input[j] != 'R' || r == 0 || c == 0) continue;
            std::memmove(input + i, input + j + 1, inputEnd - (j + 1));
            inputEnd -= j + 1 - i;
            row = uint16_t(r - 1);
            column = uint16_t(c - 1);
            return true;
        }
        if (!readHost(CURSOR_ANSWER_TIMEOUT_MS)) return false;
    }
    return false;
}

}  // namespace kernel

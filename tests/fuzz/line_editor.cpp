// Fuzz target: the line editor's key stream. The input's first byte says how many BIOS keys
// (two bytes each) go into the keyboard queue; the rest are host input bytes, decoded as a
// terminal's keys and escape sequences are. Lines are read until the keys run out, with a
// history and C:'s files there for recall and completion.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "context/context.h"
#include "fuzz_shell_machine.h"
#include "input/line_editor.h"
#include "kernel/console/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int LINES_PER_INPUT = 16;
    if (size < 3) return 0;
    startFuzzShell();
    shell.echoOn = data[0] & 0x80;   // with the prompt shown, or not
    size_t at = 3;
    auto state = std::make_unique<kernel::KeyboardState>();
    size_t keys = data[0] & 0x3F;
    while (state->keyCount < keys && at + 1 < size) {
        state->keys[state->keyCount++] = uint16_t(data[at] | data[at + 1] << 8);
        at += 2;
    }
    size_t bytes = std::min(size - at, sizeof state->bytes);
    std::memcpy(state->bytes, data + at, bytes);
    state->byteCount = uint16_t(bytes);
    kernel::setKeyboardState(*state);
    kernel::setCursorPosition(uint8_t(data[1] % 25), uint8_t(data[2] % 80));
    for (const char* line : {"dir /w", "echo first", "cd sub", "copy a.txt b.txt"})
        addHistoryEntry(line);
    if (setjmp(fuzzShellEnd()) == 0) {
        // The buffer's size varies too: the editor must stop at it wherever the cursor is.
        size_t bufferSize = 4 + data[1] % 253;
        auto buffer = std::make_unique<char[]>(bufferSize + 1);
        for (int turn = 0; turn < LINES_PER_INPUT && !kernel::keyboardInputEnded(); ++turn) {
            buffer[bufferSize] = '\x7F';
            readCommandLine(buffer.get(), bufferSize);
            if (buffer[bufferSize] != '\x7F' || std::strlen(buffer.get()) > bufferSize - 2) {
                fuzzFailure("the line editor wrote past its buffer");
            }
        }
    }
    finishFuzzShell();
    return 0;
}

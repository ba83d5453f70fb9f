// Keyed questions: a prompt message carries its table of accepted keys and their answers in
// front of its text. Also the unechoed key read and the warning beep they use.
#include <cstring>

#include "dos/heap.h"
#include "dos/stream.h"
#include "kernel/console/console.h"
#include "messages/messages.h"
#include "messages/shell_hooks.h"

namespace {

constexpr uint16_t KEY_CTRL_C = 3;
constexpr uint16_t EXTENDED_KEY = 256;

// A question goes where standard output goes, except when that is the screen of captured
// output: an answer cannot come from a log, and the log stays clean (standard error then).
// The trace question stays with the command line it completes.
Stream* questionStream(uint16_t id) {
    bool aside = id != MSG_TRACE_QUESTION && kernel::questionsGoToError() &&
                 kernel::standardOutputIsScreen();
    return aside ? standardError : standardOutput;
}

}  // namespace

uint16_t readKey() {
    uint8_t ch = kernel::consoleReadChar(false, false);
    // The end of redirected input answers like Ctrl-C, so that no question waits forever;
    // it is not a break.
    if (ch == 0 && kernel::keyboardInputEnded()) return KEY_CTRL_C;
    if (ch == 0) return uint16_t(EXTENDED_KEY + kernel::consoleReadChar(false, false));
    if (ch == KEY_CTRL_C && messageShellHooks().noteBreakKey) messageShellHooks().noteBreakKey();
    return ch;
}

uint16_t readPromptKey(Stream* out) {
    uint16_t key = readKey();
    streamPutChar(key >= 32 && key <= 126 ? int(key) : ' ', out);
    streamPutChar('\b', out);
    streamFlush(out);
    if (messageShellHooks().breakEndsCommand && messageShellHooks().breakEndsCommand())
        return KEY_CTRL_C;
    return key;
}

void soundBeep() { kernel::soundTone(900, 400, 100); }

char* splitPromptMessage(uint16_t id, const char** question) {
    char* prompt = fetchMessage(id);
    if (!prompt) return nullptr;
    // A placeholder (no catalogue) has no key table: a "count" that runs past the text is not
    // taken as one.
    size_t keys = uint8_t(prompt[0]);
    if (1 + 2 * keys > std::strlen(prompt)) {
        heapFree(prompt);
        return nullptr;
    }
    *question = prompt + 1 + 2 * keys;
    return prompt;
}

PromptAnswer lookupAnswer(const char* prompt, uint16_t key) {
    size_t keys = uint8_t(prompt[0]);
    const char* table = prompt + 1;
    for (size_t i = 0; i < keys; ++i)
        if (uint8_t(table[i]) == uint8_t(key)) return PromptAnswer(uint8_t(table[keys + i]));
    return PromptAnswer::None;
}

PromptAnswer askUser(uint16_t id, ...) {
    const char* question = nullptr;
    char* prompt = splitPromptMessage(id, &question);
    if (!prompt) return PromptAnswer::None;
    Stream* out = questionStream(id);
    streamFlush(standardOutput);
    if (*question) {
        va_list arguments;
        va_start(arguments, id);
        streamVprintf(out, question, arguments);
        va_end(arguments);
    }
    streamFlush(out);
    PromptAnswer answer;
    for (;;) {
        uint16_t key = readPromptKey(out);
        answer = key == 0 ? PromptAnswer::None : lookupAnswer(prompt, key);
        if (answer != PromptAnswer::None) break;
        soundBeep();
    }
    streamPutChar('\n', out);
    streamFlush(out);
    heapFree(prompt);
    return answer;
}

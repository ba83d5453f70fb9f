// CHOICE [/C[:]keys] [/N] [/S] [/T[:]c,nn] [text]: shows the text and the keys, waits for
// one of them and ends with its position as exit code. /T takes the default key after nn
// seconds, and at the end of the input; without /T the end of the input gives 255, as
// every error does. Ctrl-C gives 0.
#include <time.h>

#include "kernel/console/console.h"
#include "kernel/country/country.h"
#include "kernel/cpu/cpu.h"
#include "programs/program_texts.h"
#include "programs/program_tools.h"
#include "programs/utilities.h"

namespace kernel {

namespace {

constexpr uint16_t MSG_CHOICE_HELP = 300;
constexpr uint16_t MSG_CHOICE_BAD_KEYS = 301;
constexpr uint16_t MSG_CHOICE_BAD_TIMEOUT = 302;
constexpr uint16_t MSG_CHOICE_DEFAULT_NOT_KEY = 303;
constexpr uint16_t MSG_CHOICE_BAD_SWITCH = 304;

constexpr uint8_t CHOICE_ERROR = 255;
constexpr uint8_t CHOICE_BREAK = 0;
constexpr uint8_t KEY_CTRL_C = 3;
// keyWithin sleeps this long, 20 ms, between two looks at the keyboard, so that waiting does not
// keep the processor busy.
constexpr long POLL_NANOSECONDS = 20'000'000;

struct ChoiceOptions {
    std::string keys = "YN";
    bool hidePrompt = false;
    bool caseSensitive = false;
    bool timed = false;
    // Counts only when timed is set. readOptions folds it the same way as keys, so that a plain
    // find gives its position.
    char defaultKey = 0;
    int seconds = 0;
    std::string text;
};

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// "c,nn" with an optional leading ':'.
bool readTimeout(std::string_view value, ChoiceOptions& options) {
    if (!value.empty() && value[0] == ':') value.remove_prefix(1);
    // One key, a comma and one or two digits, so the seconds run from 0 to 99. "N,05" gives N and
    // 5; "N,100" has five characters and is refused.
    if (value.size() < 3 || value.size() > 4 || value[1] != ',') return false;
    int seconds = 0;
    for (char ch : value.substr(2)) {
        if (ch < '0' || ch > '9') return false;
        seconds = seconds * 10 + (ch - '0');
    }
    options.timed = true;
    options.defaultKey = value[0];
    options.seconds = seconds;
    return true;
}

// Lies outside 0 to 255, so it cannot be taken for an exit code.
constexpr int GO_ON = -1;

// Returns GO_ON when the program may run, otherwise the exit code to end with, its message already
// shown. Switches are read only up to the first word without '/'; from there on everything is
// text, slashes included.
int readOptions(std::string_view arguments, ChoiceOptions& options) {
    size_t i = 0;
    for (;;) {
        while (i < arguments.size() && isBlank(arguments[i])) ++i;
        if (i >= arguments.size() || arguments[i] != '/') break;
        size_t end = i + 1;
        // A '/' ends a word as a blank does, so "/N/S" is read as two switches.
        while (end < arguments.size() && !isBlank(arguments[end]) && arguments[end] != '/')
            ++end;
        if (end == i + 1 && end < arguments.size() && arguments[end] == '/') ++end;
        std::string_view word = arguments.substr(i, end - i);
        i = end;
        char letter = word.size() > 1 ? char(upcase(uint8_t(word[1]))) : 0;
        std::string_view value = word.substr(std::min<size_t>(2, word.size()));
        if (word == "/?") {
            showText(MSG_CHOICE_HELP);
            return 0;
        }
        if (letter == 'C') {
            if (!value.empty() && value[0] == ':') value.remove_prefix(1);
            if (value.empty()) {
                showErrorText(MSG_CHOICE_BAD_KEYS);
                return CHOICE_ERROR;
            }
            options.keys = std::string(value);
        } else if (letter == 'N' && value.empty()) {
            options.hidePrompt = true;
        } else if (letter == 'S' && value.empty()) {
            options.caseSensitive = true;
        } else if (letter == 'T') {
            if (!readTimeout(value, options)) {
                showErrorText(MSG_CHOICE_BAD_TIMEOUT);
                return CHOICE_ERROR;
            }
        } else {
            showErrorText(MSG_CHOICE_BAD_SWITCH, {word});
            return CHOICE_ERROR;
        }
    }
    std::string_view text = arguments.substr(std::min(i, arguments.size()));
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    // One pair of quotes around the whole text is dropped after the trimming, so blanks inside the
    // quotes survive it.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    options.text = std::string(text);
    // The folding waits until all the switches are read, because /S may stand after /C or /T.
    if (!options.caseSensitive) options.keys = upcased(options.keys);
    if (options.timed) {
        char key = options.caseSensitive ? options.defaultKey
                                         : char(upcase(uint8_t(options.defaultKey)));
        // runChoice uses the position of the default key without testing it, so a key that is not
        // in the list must be refused here.
        if (options.keys.find(key) == std::string::npos) {
            showErrorText(MSG_CHOICE_DEFAULT_NOT_KEY);
            return CHOICE_ERROR;
        }
        options.defaultKey = key;
    }
    return GO_ON;
}

// The monotonic clock does not jump when the time of day is set, so a deadline stays valid.
int64_t nowNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Waits until a key is there or the time is up; true when a key waits. Only a person at
// the keyboard makes the wait worth while: other input is there at once or not at all.
bool keyWithin(int seconds) {
    if (!standardInputIsConsole() || !keyboardIsTerminal()) return seconds > 0;
    int64_t deadline = nowNanoseconds() + int64_t(seconds) * 1'000'000'000;
    uint16_t key = 0;
    // The keyboard is looked at before the clock, so even with 0 seconds a key already waiting
    // counts.
    while (!peekKeyboard(key)) {
        if (nowNanoseconds() >= deadline || unwinding()) return false;
        timespec pause{0, POLL_NANOSECONDS};
        nanosleep(&pause, nullptr);
    }
    return true;
}

}  // namespace

uint8_t runChoice(std::string_view arguments) {
    ChoiceOptions options;
    if (int stop = readOptions(arguments, options); stop != GO_ON) return uint8_t(stop);

    std::string prompt = options.text;
    if (!options.hidePrompt) {
        if (!prompt.empty()) prompt += ' ';
        prompt += '[';
        // The keys "YN" are shown as "[Y,N]?".
        for (size_t i = 0; i < options.keys.size(); ++i) {
            if (i) prompt += ',';
            prompt += options.keys[i];
        }
        prompt += "]?";
    }
    writeOut(prompt);

    // Shows the key and gives its position counted from 1: with "YN", N is at 1 and gives 2. The
    // position must be a valid one.
    auto chosen = [&](size_t at) {
        writeOut(std::string(1, options.keys[at]) + "\r\n");
        return uint8_t(at + 1);
    };
    for (;;) {
        // The whole time is given anew on each round, so after a wrong key the count starts again.
        if (options.timed && !keyWithin(options.seconds))
            return chosen(options.keys.find(options.defaultKey));
        uint8_t ch = 0;
        if (!readInputByte(ch) || unwinding()) {
            // Tested before the end of the input, so that a break gives 0 and neither the default
            // key nor 255.
            if (unwinding()) return CHOICE_BREAK;
            if (options.timed) return chosen(options.keys.find(options.defaultKey));
            writeOut("\r\n");
            return CHOICE_ERROR;
        }
        if (ch == KEY_CTRL_C) {
            writeOut("^C\r\n");
            return CHOICE_BREAK;
        }
        if (ch == 0) {   // an extended key: its scan code follows and is no answer
            readInputByte(ch);
            continue;
        }
        char key = options.caseSensitive ? char(ch) : char(upcase(ch));
        size_t at = options.keys.find(key);
        if (at != std::string::npos) return chosen(at);
        // Line ends are passed over without the tone, since redirected input has them after its
        // answers.
        if (ch != '\r' && ch != '\n') soundTone(800, 100, 0);
    }
}

}  // namespace kernel

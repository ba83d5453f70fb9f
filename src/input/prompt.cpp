// The prompt: the PROMPT template written with its $ codes replaced by the current directory,
// date, time and the characters that cannot be typed into a SET value.
#include "input/prompt.h"


#include "base/ascii.h"
#include "dos/environment.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "files/paths.h"
#include "kernel/files/files.h"
#include "messages/messages.h"
#include "text/date_time.h"

namespace {

constexpr const char* DEFAULT_PROMPT = "$P$G";

// A code writes either a fixed text or a text built on the heap (null: nothing, the builder
// has reported why).
using PromptBuilder = char* (*)();

struct PromptCode {
    char letter;               // upper case; the code is taken in either case
    const char* text;          // fixed output, or null when built
    PromptBuilder build;
};

char* driveLetterText() {
    char letter[2] = {static_cast<char>('A' + kernel::getCurrentDrive()), '\0'};
    return heapDuplicate(letter);
}

char* currentDirectoryText() { return currentDirectoryReported(0); }

constexpr PromptCode PROMPT_CODES[] = {
    {'$', "$", nullptr},
    {'B', "|", nullptr},
    {'D', nullptr, currentDateText},
    {'E', "\x1b", nullptr},
    {'G', ">", nullptr},
    {'H', "\b", nullptr},
    {'L', "<", nullptr},
    {'N', nullptr, driveLetterText},
    {'P', nullptr, currentDirectoryText},
    {'Q', "=", nullptr},
    {'T', nullptr, currentTimeText},
    {'V', "Kelvash", nullptr},
    {'_', "\n", nullptr},
};

const PromptCode* findPromptCode(char ch) {
    char letter = asciiUpper(ch);
    for (const PromptCode& code : PROMPT_CODES)
        if (code.letter == letter) return &code;
    return nullptr;
}

}  // namespace

void expandPrompt(const char* templateText) {
    for (const char* p = templateText; *p != '\0'; ++p) {
        if (*p != '$') {
            streamPutChar(static_cast<unsigned char>(*p), standardOutput);
            continue;
        }
        if (p[1] == '\0') break;   // a trailing '$' is dropped
        ++p;
        const PromptCode* code = findPromptCode(*p);
        if (code == nullptr) continue;   // unknown codes write nothing
        if (code->text != nullptr) {
            streamPuts(code->text, standardOutput);
        } else if (char* text = code->build()) {
            streamPuts(text, standardOutput);
            heapFree(text);
        }
    }
}

void showPrompt() {
    const char* templateText = getEnvVariable("PROMPT");
    expandPrompt(templateText != nullptr ? templateText : DEFAULT_PROMPT);
}

char* currentDirectoryReported(uint8_t drive) {
    char* directory = currentDirectory(drive);
    if (directory != nullptr) return directory;
    if (drive != 0) errorDriveNotResponding(drive);
    else errorOutOfMemory();
    return nullptr;
}

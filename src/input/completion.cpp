// Filename completion: the last word of the editor's line is searched as a file-name pattern
// with find first/next; the first Tab extends it to what all matches share, the second lists
// the matches.
#include "input/completion.h"

#include <cstring>

#include "dos/dos_call.h"
#include "dos/stream.h"
#include "messages/messages.h"

namespace {

constexpr size_t WORD_BUFFER_SIZE = 128;
constexpr size_t LONGEST_WORD = 124;            // room left for "*.*" and the NUL
constexpr size_t CANDIDATE_SIZE = 14;           // an 8.3 name, its suffix and the NUL
constexpr uint16_t SEARCH_ATTRIBUTES = 0x31;    // files, read-only, directories, archive
constexpr uint8_t PLAIN_DIRECTORY = 0x10;       // only an entry with exactly this is a folder
constexpr unsigned COLUMNS_PER_ROW = 5;

static_assert(LONGEST_WORD + sizeof "*.*" <= WORD_BUFFER_SIZE);
static_assert(sizeof(FindData::name) + 1 == CANDIDATE_SIZE);

// The last word of the line (after its last blank; tabs do not end it), where its directory
// part ends, and the pattern searched for it.
struct CompletionWord {
    size_t start = 0;
    size_t directoryLength = 0;
    char pattern[WORD_BUFFER_SIZE] = {};
};

// False when the word is too long to be completed.
bool findWord(const char* line, size_t length, CompletionWord& word) {
    size_t start = length;
    while (start > 0 && line[start - 1] != ' ') --start;
    size_t wordLength = length - start;
    if (wordLength > LONGEST_WORD) return false;
    word.start = start;
    word.directoryLength = 0;
    for (size_t i = 0; i < wordLength; ++i)
        if (line[start + i] == '\\' || line[start + i] == ':') word.directoryLength = i + 1;
    std::memcpy(word.pattern, line + start, wordLength);
    word.pattern[wordLength] = '\0';
    bool dotted = std::memchr(line + start + word.directoryLength, '.',
                              wordLength - word.directoryLength) != nullptr;
    std::strcpy(word.pattern + wordLength, dotted ? "*" : "*.*");
    return true;
}

// Calls visit(name, isDirectory) for every match of pattern, leaving out names that begin with
// a dot ("." and ".." among them). True when there was at least one.
template <typename Visit>
bool forEachMatch(const char* pattern, Visit visit) {
    FindData data{};
    bool any = false;
    for (uint16_t error = dosFindFirst(pattern, SEARCH_ATTRIBUTES, data); error == 0;
         error = dosFindNext(data)) {
        if (data.name[0] == '.') continue;
        any = true;
        visit(static_cast<const char*>(data.name), data.attributes == PLAIN_DIRECTORY);
    }
    return any;
}

inline char lowerAscii(char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; }

}  // namespace

void completeFileName(char* line, size_t length, size_t size) {
    bool lowerCase = length > 0 && line[length - 1] >= 'a' && line[length - 1] <= 'z';
    CompletionWord word;
    if (!findWord(line, length, word)) {
        soundBeep();
        return;
    }

    char common[CANDIDATE_SIZE] = {};
    bool haveCommon = false, ambiguous = false;
    bool found = forEachMatch(word.pattern, [&](const char* name, bool directory) {
        char candidate[CANDIDATE_SIZE];
        size_t n = 0;
        for (; name[n] != '\0' && n + 2 < CANDIDATE_SIZE; ++n)
            candidate[n] = lowerCase ? lowerAscii(name[n]) : name[n];
        candidate[n++] = directory ? '\\' : ' ';
        candidate[n] = '\0';
        if (!haveCommon) {
            std::memcpy(common, candidate, n + 1);
            haveCommon = true;
            return;
        }
        for (size_t i = 0; common[i] != '\0'; ++i) {
            if (common[i] != candidate[i]) {
                common[i] = '\0';
                ambiguous = true;
                break;
            }
        }
    });
    if (!found) {
        soundBeep();
        return;
    }

    size_t at = word.start + word.directoryLength;
    size_t commonLength = std::strlen(common);
    if (size < 2 || at + commonLength > size - 2) {
        soundBeep();
        return;
    }
    std::memcpy(line + at, common, commonLength + 1);
    if (ambiguous) soundBeep();
}

uint16_t listFileNames(const char* line, size_t length) {
    CompletionWord word;
    if (!findWord(line, length, word)) {
        soundBeep();
        return 0;
    }
    unsigned shown = 0;
    bool found = forEachMatch(word.pattern, [&](const char* name, bool directory) {
        if (shown == 0) streamPutChar('\n', standardOutput);
        char bracketed[CANDIDATE_SIZE + 2];
        const char* text = name;
        if (directory) {
            bracketed[0] = '[';
            size_t n = std::strlen(name);
            std::memcpy(bracketed + 1, name, n);
            bracketed[n + 1] = ']';
            bracketed[n + 2] = '\0';
            text = bracketed;
        }
        printMessage(MSG_NAME_COLUMN, text);
        if (++shown % COLUMNS_PER_ROW == 0) streamPutChar('\n', standardOutput);
    });
    if (!found) {
        soundBeep();
        return 0;
    }
    if (shown % COLUMNS_PER_ROW != 0) streamPutChar('\n', standardOutput);
    return 1;
}

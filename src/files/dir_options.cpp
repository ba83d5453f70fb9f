// DIR's switches: the booleans, the attribute filter of /A and the sort order of /O, each also
// in the glued forms /AHS and /ONE.
#include <cstring>

#include "files/file_commands.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/shell_state.h"
#include "text/splitters.h"


namespace {


struct AttributeLetter {
    char letter;
    uint8_t bit;
};
constexpr AttributeLetter ATTRIBUTE_LETTERS[] = {
    {'A', 0x20}, {'D', 0x10}, {'H', 0x02}, {'R', 0x01}, {'S', 0x04},
};

struct SortLetter {
    char letter;
    SortKey key;
};
constexpr SortLetter SORT_LETTERS[] = {
    {'N', SortKey::Name}, {'E', SortKey::Extension}, {'S', SortKey::Size},
    {'D', SortKey::DateTime},
};

// /A: every letter sets its bit in the mask, and in the value unless a '-' came before it.
int16_t setAttributeFilter(const char* letters) {
    DirSettings& s = shell.switches.dir;
    s.attributeMask = 0;
    s.attributeValue = 0;
    s.searchAttributes = 0x37;
    bool negate = false;
    for (const char* p = letters; *p; ++p) {
        char ch = asciiUpper(*p);
        if (ch == '-') {
            negate = true;
            continue;
        }
        const AttributeLetter* found = nullptr;
        for (const AttributeLetter& entry : ATTRIBUTE_LETTERS)
            if (entry.letter == ch) found = &entry;
        if (!found) {
            errorIllFormedOption(p);
            return OPTION_FAILED;
        }
        s.attributeMask |= found->bit;
        if (negate) s.attributeValue &= uint8_t(~found->bit);
        else s.attributeValue |= found->bit;
        negate = false;
    }
    // DOS need not even return the hidden, system or directory entries the filter excludes.
    s.searchAttributes &= uint16_t(~s.attributeMask | s.attributeValue);
    return OPTION_ACCEPTED;
}

void addSortKey(SortKey key, bool reversed) {
    DirSettings& s = shell.switches.dir;
    uint8_t kept = 0;
    for (uint8_t i = 0; i < s.sortKeyCount; ++i)
        if (s.sortKeys[i].key != key) s.sortKeys[kept++] = s.sortKeys[i];
    s.sortKeys[kept++] = {key, reversed};   // four keys at most, so there is always room
    s.sortKeyCount = kept;
}

// /O: the keys in order of the letters, a repeated one moving to the end; U starts afresh.
int16_t setSortOrder(const char* letters) {
    DirSettings& s = shell.switches.dir;
    if (*letters == '\0') letters = "NG";
    s.sortKeyCount = 0;
    s.groupDirectories = DirectoryGrouping::None;
    bool reversed = false;
    for (const char* p = letters; *p; ++p) {
        char ch = asciiUpper(*p);
        if (ch == '-') {
            reversed = true;
            continue;
        }
        if (ch == 'G') {
            s.groupDirectories = reversed ? DirectoryGrouping::Last : DirectoryGrouping::First;
        } else if (ch == 'U') {
            s.sortKeyCount = 0;
            s.groupDirectories = DirectoryGrouping::None;
        } else {
            const SortLetter* found = nullptr;
            for (const SortLetter& entry : SORT_LETTERS)
                if (entry.letter == ch) found = &entry;
            if (!found) {
                errorIllFormedOption(p);
                return OPTION_FAILED;
            }
            addSortKey(found->key, reversed);
        }
        reversed = false;
    }
    return OPTION_ACCEPTED;
}

bool* booleanFor(char letter) {
    DirSettings& s = shell.switches.dir;
    switch (letter) {
        case 'P': return &s.pausePages;
        case 'W': return &s.wide;
        case 'B': return &s.bare;
        case 'L': return &s.lowerCase;
        case 'S': return &s.recurse;
        case '4':
        case 'Y': return &s.fourDigitYear;
        default: return nullptr;
    }
}

}  // namespace

int16_t dirOptionHandler(const char* name, char letter, int polarity, const char* argument) {
    char kind = letter;
    const char* letters = argument ? argument : "";
    if (letter == 0 && (asciiUpper(name[0]) == 'A' || asciiUpper(name[0]) == 'O')) {
        // The glued forms /AHS and /ONE: their letters follow the name at once.
        if (argument) {
            errorInvalidSwitch(name);
            return OPTION_FAILED;
        }
        kind = asciiUpper(name[0]);
        letters = name + 1;
    }
    if (kind == 'A' || kind == 'O') {
        if (polarity != 0) {   // /-A, /A-, /+O: these two have no polarity
            errorInvalidSwitch(name);
            return OPTION_FAILED;
        }
        return kind == 'A' ? setAttributeFilter(letters) : setSortOrder(letters);
    }
    if (bool* flag = booleanFor(letter)) return setBooleanOption(name, polarity, argument, *flag);
    errorInvalidSwitch(name);
    return OPTION_FAILED;
}

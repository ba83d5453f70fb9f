// Word splitting for command lines: delimiters, keywords, quoted words, argument lists and the
// ON/OFF reading. Letter tests here are plain ASCII; only isFileNameChar uses the country.
#include "text/splitters.h"

#include <cstring>

#include "dos/country_info.h"
#include "dos/heap.h"

namespace {

bool isControl(unsigned char ch) { return ch < 0x20 || ch == 0x7F; }

// One scanner for both word functions. An option word (starting with '/') may hold ',', ';'
// and '='; a double quote protects everything up to its partner.
enum class ScanMode { WordEnd, WordStart };

const char* scanWord(const char* text, ScanMode mode) {
    const bool option = *text == '/';
    const char* p = text;
    if (mode == ScanMode::WordEnd)
        while (*p == '/') ++p;
    bool quoted = false;
    for (;; ++p) {
        auto ch = static_cast<unsigned char>(*p);
        if (ch == '\0') return p;
        if (ch == '"') {
            quoted = !quoted;
            if (mode == ScanMode::WordStart) return p;
            continue;
        }
        if (quoted) continue;
        bool stop = ch == ' ' || isControl(ch) ||
                    (!option && (ch == ',' || ch == ';' || ch == '='));
        if (mode == ScanMode::WordEnd && (stop || ch == '/')) return p;
        if (mode == ScanMode::WordStart && !stop) return p;
    }
}

}  // namespace

bool isDelimiter(char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c == ' ' || isControl(c) || c == ',' || c == ';' || c == '=';
}

bool isFileNameChar(char ch) {
    auto c = static_cast<unsigned char>(ch);
    const CountryInfo& country = refreshCountryInfo();
    if (c < country.lowestFileNameChar || c > country.highestFileNameChar) return false;
    if (c >= country.lowestExcludedChar && c <= country.highestExcludedChar) return false;
    return !isIllegalFileNameListed(c);
}

const char* skipDelimiters(const char* text) {
    while (*text != '\0' && isDelimiter(*text)) ++text;
    return text;
}
char* skipDelimiters(char* text) {
    return const_cast<char*>(skipDelimiters(static_cast<const char*>(text)));
}

const char* skipBlanks(const char* text) {
    while (isBlankSpace(*text)) ++text;
    return text;
}
char* skipBlanks(char* text) { return const_cast<char*>(skipBlanks(static_cast<const char*>(text))); }

bool matchKeyword(const char*& position, const char* word, size_t length) {
    const char* p = position;
    for (size_t i = 0; i < length; ++i)
        if (p[i] == '\0' || asciiUpper(p[i]) != asciiUpper(word[i])) return false;
    if (p[length] != '\0' && !isDelimiter(p[length])) return false;
    position = skipDelimiters(p + length);
    return true;
}
bool matchKeyword(char*& position, const char* word, size_t length) {
    const char* p = position;
    if (!matchKeyword(p, word, length)) return false;
    position += p - position;
    return true;
}

const char* wordStart(const char* text) { return scanWord(text, ScanMode::WordStart); }
char* wordStart(char* text) { return const_cast<char*>(scanWord(text, ScanMode::WordStart)); }
const char* wordEnd(const char* text) { return scanWord(text, ScanMode::WordEnd); }
char* wordEnd(char* text) { return const_cast<char*>(scanWord(text, ScanMode::WordEnd)); }

char* copyUnquoted(const char* start, const char* end) {
    char* copy = static_cast<char*>(heapAllocate(size_t(end - start) + 1));
    if (copy == nullptr) return nullptr;
    char* out = copy;
    for (const char* p = start; p < end; ++p) {
        if (*p != '"') {
            *out++ = *p;
            continue;
        }
        const char* partner = p + 1;
        while (partner < end && *partner != '"') ++partner;
        // Without a partner the lone quote goes and the rest is copied as it stands.
        for (const char* q = p + 1; q < partner; ++q) *out++ = *q;
        p = partner;   // at the partner (skipped by the loop) or at end
    }
    *out = '\0';
    return copy;
}

ArgumentList splitArguments(const char* text, int& count) {
    auto list = static_cast<ArgumentList>(heapAllocate(sizeof(char*)));
    if (list == nullptr) return nullptr;
    list[0] = nullptr;
    int words = 0;
    const char* p = text;
    for (;;) {
        p = wordStart(p);
        if (*p == '\0') break;
        const char* end = wordEnd(p);
        char* word = copyUnquoted(p, end);
        auto grown = word == nullptr ? nullptr
                                     : static_cast<ArgumentList>(
                                           heapResize(list, sizeof(char*) * size_t(words + 2)));
        if (grown == nullptr) {
            heapFree(word);
            freeArgumentList(list);
            return nullptr;
        }
        list = grown;
        list[words++] = word;
        list[words] = nullptr;
        p = end;
    }
    count = words;
    return list;
}

void freeArgumentList(ArgumentList list) {
    if (list == nullptr) return;
    for (char** word = list; *word != nullptr; ++word) heapFree(*word);
    heapFree(list);
}

void trimTrailingDelimiters(char* text) {
    size_t length = std::strlen(text);
    while (length > 0 && isDelimiter(text[length - 1])) --length;
    text[length] = '\0';
}

void trimTrailingBlanks(char* text) {
    size_t length = std::strlen(text);
    while (length > 0 && isBlankSpace(text[length - 1])) --length;
    text[length] = '\0';
}

uint16_t parseOnOff(const char* text) {
    if (text == nullptr) return ONOFF_MISSING;
    const char* p = skipDelimiters(text);
    if (*p == '\0') return ONOFF_EMPTY;
    uint16_t result;
    if (matchKeyword(p, "off", 3)) result = ONOFF_OFF;
    else if (matchKeyword(p, "on", 2)) result = ONOFF_ON;
    else return ONOFF_OTHER;
    return *p == '\0' ? result : ONOFF_OTHER;
}

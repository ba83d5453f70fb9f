// Near-string helpers on the shell's heap, and the in-place tokenizer.
#include "near_strings.h"

#include <cstring>

#include "dos/country_info.h"
#include "dos/dos_memory.h"
#include "dos/heap.h"
#include "dos/library_state.h"

namespace {


// Allocation wrapped in the heap and chain checks.
char* checkedAllocate(size_t bytes) {
    checkHeap();
    checkMemoryChain();
    auto* block = static_cast<char*>(heapAllocate(bytes));
    checkHeap();
    checkMemoryChain();
    return block;
}

}  // namespace

char* charString(char ch) {
    char* text = checkedAllocate(2);
    if (!text) return nullptr;
    text[0] = ch;
    text[1] = '\0';
    return text;
}

char* copyPrefix(const char* text, size_t n) {
    size_t length = strnlen(text, n);
    char* copy = checkedAllocate(length + 1);
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void replaceString(char** slot, char* text) {
    heapFree(*slot);
    *slot = text;
}

void cutTrailing(char* text, char ch) {
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ch) text[--length] = '\0';
}

char* shrinkString(char* text) {
    if (!text) return nullptr;
    char* shrunk = static_cast<char*>(heapResize(text, std::strlen(text) + 1));
    return shrunk ? shrunk : text;
}

char* appendString(char* destination, const char* source) {
    size_t length = std::strlen(source);
    std::memcpy(destination, source, length + 1);
    return destination + length;
}

void upcaseString(char* text) {
    for (; *text; ++text) *text = char(upcaseChar(uint8_t(*text)));
}

void upcaseFileName(char* text) {
    for (; *text; ++text) *text = char(upcaseFileNameChar(uint8_t(*text)));
}

char* nextToken(char* text, const char* delimiters) {
    if (!text) {
        if (!dosLibrary.tokenizer.position || dosLibrary.tokenizer.saved == '\0') return nullptr;
        text = dosLibrary.tokenizer.position + 1;
    }
    size_t length = (delimiters && *delimiters) ? std::strcspn(text, delimiters) : std::strlen(text);
    dosLibrary.tokenizer.position = text + length;
    dosLibrary.tokenizer.saved = text[length];
    text[length] = '\0';
    return text;
}

TokenizerState saveTokenizer() { return dosLibrary.tokenizer; }
void restoreTokenizer(TokenizerState state) { dosLibrary.tokenizer = state; }

int allocateLargestBuffer(char** buffer, size_t* size) {
    for (size_t bytes = 32768; bytes >= 16; bytes /= 2) {
        if (char* block = checkedAllocate(bytes)) {
            *buffer = block;
            *size = bytes;
            return 0;
        }
    }
    return 1;
}

// String helpers over the shell's heap. The ones that allocate check the heap and the memory
// chain before and after; a returned string belongs to the caller (heapFree).
#pragma once

#include <cstddef>
#include <cstdint>

char* charString(char ch);                        // nullptr when out of memory
char* copyPrefix(const char* text, size_t n);     // the first min(n, length) characters
void replaceString(char** slot, char* text);      // frees *slot, stores text
void cutTrailing(char* text, char ch);            // removes every trailing ch
char* shrinkString(char* text);                   // to its length + 1; text when that fails
char* appendString(char* destination, const char* source);   // returns the new end
void upcaseString(char* text);                    // upcaseChar on every character
void upcaseFileName(char* text);                  // upcaseFileNameChar on every character

// Tokens in place: a non-null `text` starts a new scan, nullptr goes on after the previous
// token (nullptr when the text is used up). The token ends before the first delimiter, which
// becomes NUL; two delimiters in a row give an empty token.
char* nextToken(char* text, const char* delimiters);
struct TokenizerState {
    char* position = nullptr;   // the delimiter replaced last, or nullptr when done
    char saved = 0;             // the character it held
};
TokenizerState saveTokenizer();
void restoreTokenizer(TokenizerState state);

// A heap buffer of 32768 bytes, or the largest of 16384, 8192, ... 16 that can be had.
// 0 and the buffer; 1 (outputs untouched) when even 16 bytes fail.
int allocateLargestBuffer(char** buffer, size_t* size);

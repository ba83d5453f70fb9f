// Cutting command lines into words: delimiters, keywords, word ends with double quotes,
// unquoted copies, argument lists, and the ON/OFF reading that ECHO, BREAK and VERIFY share.
#pragma once

#include <cstddef>
#include <cstdint>


#include "base/ascii.h"

// The owned, null-terminated word array that splitArguments builds (freeArgumentList frees it).
using ArgumentList = char**;

// Blanks, other white space, control characters (below 20h, and 7Fh), ',', ';' and '='.
bool isDelimiter(char ch);
// White space: blank, tab, LF, VT, FF, CR.
inline bool isBlankSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }
// A character valid in file names by the country's file-name table.
bool isFileNameChar(char ch);

char* skipDelimiters(char* text);
const char* skipDelimiters(const char* text);
// Skips white space only (blank, tab, LF, VT, FF, CR).
char* skipBlanks(char* text);
const char* skipBlanks(const char* text);

// True when the text at position equals word over length characters (ASCII case ignored) and
// the end or a delimiter follows; position then moves past the word and the delimiters after
// it. Unchanged on false.
bool matchKeyword(char*& position, const char* word, size_t length);
bool matchKeyword(const char*& position, const char* word, size_t length);

// The start of the next word (stop characters skipped) and the end of the word at text.
char* wordStart(char* text);
const char* wordStart(const char* text);
char* wordEnd(char* text);
const char* wordEnd(const char* text);

// A heap copy of [start, end) with double quotes removed; nullptr when memory runs out.
char* copyUnquoted(const char* start, const char* end);

// The words of text, unquoted, in a null-terminated heap array; count gets their number.
// nullptr (nothing left allocated, count untouched) when memory runs out.
ArgumentList splitArguments(const char* text, int& count);
void freeArgumentList(ArgumentList list);   // nullptr is allowed

// Cut the text after its last character that is not a delimiter / not white space.
void trimTrailingDelimiters(char* text);
void trimTrailingBlanks(char* text);

// parseOnOff results.
constexpr uint16_t ONOFF_EMPTY = 0;    // nothing but delimiters
constexpr uint16_t ONOFF_MISSING = 1;  // no text at all (nullptr)
constexpr uint16_t ONOFF_ON = 2;
constexpr uint16_t ONOFF_OFF = 3;
constexpr uint16_t ONOFF_OTHER = 4;
uint16_t parseOnOff(const char* text);

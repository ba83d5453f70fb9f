// The two rewrites of a command line: % variables and batch parameters, and aliases.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t LINE_BUFFER_SIZE = 257;        // a line as read: 256 bytes with its NUL
constexpr size_t EXPANSION_BUFFER_SIZE = 272;   // an expanded line of at most 254 characters
constexpr size_t EXPANDED_LINE_LIMIT = 254;

// Expands source (writable: names are cut in place) into destination, which has room for
// EXPANSION_BUFFER_SIZE bytes. False when the result would pass EXPANDED_LINE_LIMIT or the
// current directory cannot be read for %_CWD% (message 17 then printed); nothing is printed
// for a long line, the caller reports it.
bool expandVariables(char* source, char* destination);

// Replaces the line's first word by its alias definition, repeatedly, each alias at most once.
// capacity is the size of the buffer holding line. Failures print their message and leave
// the line as it stood at that moment.
void expandAliases(char* line, size_t capacity);

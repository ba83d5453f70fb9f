// Filename completion for the line editor: the last word of the line completed as a file name
// (first Tab), and the names that match it listed in columns (second Tab).
#pragma once

#include <cstddef>
#include <cstdint>

// Completes the last word of line (length characters, in a buffer of size bytes) in place, as
// far as all matching names agree; a single match gets a trailing blank, or '\' for a
// directory. Beeps, with the line left as it was, when nothing matches, the word is too long
// or the result would not fit in size - 2 characters; beeps after extending it when several
// names match.
void completeFileName(char* line, size_t length, size_t size);
// Lists the names matching the last word on standard output, five 14-character columns a row,
// directories in brackets; 1 when something was listed, 0 (after a beep) when nothing matched.
uint16_t listFileNames(const char* line, size_t length);

// What the filters share: the command line cut into words, reading a whole input, output
// gathered in large writes, and the line splitting of DOS text. Kernel-internal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kernel {

// One word of a filter's command line. A word in double quotes is unquoted, "" standing for
// one quote inside; `quoted` says it was written so.
struct FilterWord {
    std::string text;
    bool quoted = false;
};
// Words separated by blanks and tabs; a '/' starts a new word ("/C/N" gives two).
std::vector<FilterWord> splitFilterWords(std::string_view arguments);

// Reads `handle` to its end (or a Ctrl-Z) into `data`; the DOS error of a failed read.
uint16_t readWhole(uint16_t handle, std::string& data);
// Opens a DOS file by name, reads it whole and closes it; the DOS error of the open or read.
uint16_t readNamedFile(const std::string& name, std::string& data);

// Output through a DOS handle in large pieces; `failed` after the first failing write.
struct FilterOutput {
    uint16_t handle = 1;
    std::string pending;
    bool failed = false;
};
void put(FilterOutput& out, std::string_view text);
void flush(FilterOutput& out);

// Writes "FILTER: what - detail" and a line end on standard error; without " - detail" when
// the detail is empty.
void reportFilterError(std::string_view filter, std::string_view what, std::string_view detail);
// Writes a usage text on standard output at once.
void putUsage(std::string_view text);

// The DOS errors that say a named file or its directory is not there.
bool isMissingFile(uint16_t error);
// Reads the named file, or standard input when `file` is empty, whole into `data`. On failure
// writes "FILTER: File not found - FILE" (or "Cannot read the input") and returns false.
bool readInput(std::string_view filter, const std::string& file, std::string& data);

// The lines of DOS text: split at LF, a CR before it dropped, a last line without a line end
// kept. Views into `data`.
std::vector<std::string_view> splitLines(std::string_view data);

// The three filters; each returns its exit code.
uint8_t runSort(std::string_view arguments);
uint8_t runMore(std::string_view arguments);
uint8_t runFind(std::string_view arguments);

// Upper case of a name as typed, in the active code page.
std::string upcased(std::string_view text);

}  // namespace kernel

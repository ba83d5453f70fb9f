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

// Host memory that grows without ending the program when the host has none left. Plain bytes;
// moved, never copied.
struct ByteBuffer {
    char* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer();
};
// Makes room for at least `capacity` bytes; false (the buffer unchanged) when there is none.
bool reserveBytes(ByteBuffer& buffer, size_t capacity);
// Gives the buffer's memory back; it is empty afterwards.
void releaseBytes(ByteBuffer& buffer);

// An input read a block of whole lines at a time, in memory about one read piece (more only
// for a line longer than that).
struct LineReader {
    uint16_t handle = 0;
    bool ownsHandle = false;    // a named file, closed by closeLineReader
    bool ended = false;         // the end of the input or a Ctrl-Z was reached
    size_t handedOut = 0;       // bytes at the front of `buffer` given out by the last block
    ByteBuffer buffer;
};
// Standard input when `file` is empty, otherwise the named file. On failure writes
// "FILTER: File not found - FILE" (or "Cannot read the input") and returns false.
bool openLineReader(std::string_view filter, const std::string& file, LineReader& reader);
void closeLineReader(LineReader& reader);
// The next block: whole lines, each with its LF, or at the end a last line without one. False
// at the end of the input; `error` is then the DOS error of a failed read or allocation
// (ERROR_NOT_ENOUGH_MEMORY), 0 at a plain end.
bool nextLineBlock(LineReader& reader, std::string_view& block, uint16_t& error);
// Takes the first line of a block (the CR before its LF dropped, as splitLines does) and
// moves the block past it. False when the block is empty.
bool takeLine(std::string_view& block, std::string_view& line);

// Output through a DOS handle in large pieces; `failed` after the first failing write.
struct FilterOutput {
    uint16_t handle = 1;
    std::string pending;
    bool failed = false;
};
void put(FilterOutput& out, std::string_view text);
void flush(FilterOutput& out);
// The last flush: false after "FILTER: Cannot write the output" when a write was refused or cut
// short (a full disk); true too once Ctrl-Break has ended the program.
bool finishOutput(std::string_view filter, FilterOutput& out);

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
// SORT holding at most about `memoryBudget` bytes of lines in memory; beyond that it sorts in
// runs kept in host temporary files and merges them.
uint8_t runSortWithin(std::string_view arguments, size_t memoryBudget);
uint8_t runMore(std::string_view arguments);
uint8_t runFind(std::string_view arguments);

// Upper case of a name as typed, in the active code page.
std::string upcased(std::string_view text);

}  // namespace kernel

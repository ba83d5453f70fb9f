// The filters' shared plumbing: command-line words, whole reads, gathered writes and DOS
// text lines.
#include "programs/filter_io.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kernel/country/country.h"
#include "kernel/cpu/cpu.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"

namespace kernel {

namespace {

// Gives text programs their words, input and output over DOS handles. Input comes either whole
// into a string or through a LineReader in blocks, which takeLine cuts into lines; blocks and
// lines are views into the reader's buffer, to be used up before the next block is asked for.
// Output gathers in a FilterOutput whose `failed` flag stays set, so later puts do nothing. Both
// directions check unwinding(), because the handles are gone once Ctrl-Break has ended the
// program.
constexpr uint16_t READ_PIECE = 0xFE00;
// Small enough for the 16-bit count that writeHandle takes.
constexpr size_t WRITE_PIECE = 0xFE00;
constexpr char CTRL_Z = 0x1A;

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// Writes text on standard error (handle 2) at once; nothing once Ctrl-Break ended the program.
void putError(std::string_view text) {
    if (unwinding()) return;
    uint16_t done = 0;
    writeHandle(2, reinterpret_cast<const uint8_t*>(text.data()), uint16_t(text.size()), done);
}

}  // namespace

// A switch ends at the next slash, so "/A/B" gives two words while "A/B" stays one. A quote also
// ends an unquoted word: ab"c d" gives ab and c d, the second marked as quoted.
std::vector<FilterWord> splitFilterWords(std::string_view arguments) {
    std::vector<FilterWord> words;
    size_t i = 0;
    while (i < arguments.size()) {
        if (isBlank(arguments[i]) || arguments[i] == '\r') {
            ++i;
            continue;
        }
        FilterWord word;
        if (arguments[i] == '"') {
            word.quoted = true;
            ++i;
            while (i < arguments.size()) {
                if (arguments[i] == '"') {
                    // Two quotes in a row inside a quoted word stand for one: "say ""hi""" gives
                    // say "hi".
                    if (i + 1 < arguments.size() && arguments[i + 1] == '"') {
                        word.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word.text += arguments[i++];
            }
        } else {
            bool option = arguments[i] == '/';
            // The first character is taken untested, as a leading slash would otherwise end its
            // own word at once.
            word.text += arguments[i++];
            while (i < arguments.size() && !isBlank(arguments[i]) && arguments[i] != '\r' &&
                   arguments[i] != '"' && !(option && arguments[i] == '/'))
                word.text += arguments[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

uint16_t readWhole(uint16_t handle, std::string& data) {
    std::string piece(READ_PIECE, '\0');
    for (;;) {
        uint16_t done = 0;
        uint16_t error = readHandle(handle, reinterpret_cast<uint8_t*>(piece.data()), READ_PIECE,
                                    done);
        if (error) return error;
        if (unwinding()) return ERROR_READ_FAULT;   // Ctrl-Break ended the program meanwhile
        if (done == 0) return DOS_OK;
        std::string_view got(piece.data(), done);
        size_t end = got.find(CTRL_Z);
        // Without a Ctrl-Z `end` is npos, and substr then takes the whole piece. Bytes appended
        // before a later error stay in `data`.
        data.append(got.substr(0, end));
        if (end != std::string_view::npos) return DOS_OK;
    }
}

uint16_t readNamedFile(const std::string& name, std::string& data) {
    uint16_t handle = 0;
    if (uint16_t error = openFile(name.c_str(), 0, handle)) return error;
    uint16_t error = readWhole(handle, data);
    closeHandle(handle);
    return error;
}

ByteBuffer::~ByteBuffer() { std::free(data); }

// Grows by at least half, so repeated small requests do not each move the data: from 100, a
// request for 120 gives 150. If that much is not to be had, the exact size is tried. On false the
// buffer is unchanged, since a failed realloc leaves the old block in place.
bool reserveBytes(ByteBuffer& buffer, size_t capacity) {
    if (capacity <= buffer.capacity) return true;
    size_t grown = std::max(capacity, buffer.capacity + buffer.capacity / 2);
    void* moved = std::realloc(buffer.data, grown);
    if (!moved) {
        moved = std::realloc(buffer.data, capacity);
        if (!moved) return false;
        grown = capacity;
    }
    buffer.data = static_cast<char*>(moved);
    buffer.capacity = grown;
    return true;
}

void releaseBytes(ByteBuffer& buffer) {
    std::free(buffer.data);
    // Cleared so that the destructor does not free the block again and reserveBytes can start
    // anew.
    buffer.data = nullptr;
    buffer.size = buffer.capacity = 0;
}

bool openLineReader(std::string_view filter, const std::string& file, LineReader& reader) {
    reader.handle = 0;
    // Standard input is only borrowed: without ownership closeLineReader leaves it open.
    reader.ownsHandle = false;
    if (file.empty()) return true;
    uint16_t error = openFile(file.c_str(), 0, reader.handle);
    if (error == DOS_OK) {
        reader.ownsHandle = true;
        return true;
    }
    reportFilterError(filter, isMissingFile(error) ? "File not found" : "Cannot read the input",
                      upcased(file));
    return false;
}

void closeLineReader(LineReader& reader) {
    if (reader.ownsHandle) closeHandle(reader.handle);
    reader.ownsHandle = false;
}

// Reads until a piece holds a line end and hands out everything up to the last one, so a line
// longer than a piece makes the buffer grow. False with `error` at DOS_OK means the input is used
// up.
bool nextLineBlock(LineReader& reader, std::string_view& block, uint16_t& error) {
    error = DOS_OK;
    ByteBuffer& buffer = reader.buffer;
    // If the buffer held "one\ntw", "one\n" was handed out last time and "tw" now moves to the
    // front, overwriting the former block.
    if (reader.handedOut) {
        // What is left has no line end yet: it is the start of the next block.
        std::memmove(buffer.data, buffer.data + reader.handedOut, buffer.size - reader.handedOut);
        buffer.size -= reader.handedOut;
        reader.handedOut = 0;
    }
    while (!reader.ended) {
        if (!reserveBytes(buffer, buffer.size + READ_PIECE)) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            return false;
        }
        uint16_t done = 0;
        // Worked out only after reserveBytes, which may have moved the buffer.
        char* piece = buffer.data + buffer.size;
        error = readHandle(reader.handle, reinterpret_cast<uint8_t*>(piece), READ_PIECE, done);
        if (error == DOS_OK && unwinding()) error = ERROR_READ_FAULT;   // Ctrl-Break ended it
        if (error) return false;
        if (done == 0) {
            reader.ended = true;
            break;
        }
        if (const void* stop = std::memchr(piece, CTRL_Z, done)) {
            // Cuts the piece at the Ctrl-Z; the lines before it are still handed out, and nothing
            // more is read.
            done = uint16_t(static_cast<const char*>(stop) - piece);
            reader.ended = true;
        }
        buffer.size += done;
        // Earlier bytes held no line end, so the last one is in this piece if anywhere.
        if (const void* last = memrchr(piece, '\n', done)) {
            reader.handedOut = size_t(static_cast<const char*>(last) - buffer.data) + 1;
            block = std::string_view(buffer.data, reader.handedOut);
            return true;
        }
    }
    // A last line without a line end becomes a block of its own. The call after that finds the
    // buffer empty and returns false.
    if (buffer.size == 0) return false;
    reader.handedOut = buffer.size;
    block = std::string_view(buffer.data, buffer.size);
    return true;
}

// Cuts the first line off the front of `block` without copying: "ab\r\ncd" gives "ab" and leaves
// "cd". An empty line still returns true; only an empty block returns false.
bool takeLine(std::string_view& block, std::string_view& line) {
    if (block.empty()) return false;
    const void* end = std::memchr(block.data(), '\n', block.size());
    size_t length = end ? size_t(static_cast<const char*>(end) - block.data()) : block.size();
    size_t next = end ? length + 1 : length;
    if (length > 0 && block[length - 1] == '\r') --length;
    line = block.substr(0, length);
    block.remove_prefix(next);
    return true;
}

namespace {

// Writes bytes through the handle in pieces it takes; `failed` after the first failing write.
void writePieces(FilterOutput& out, const char* data, size_t size) {
    size_t start = 0;
    while (!out.failed && start < size) {
        uint16_t count = uint16_t(std::min<size_t>(size - start, WRITE_PIECE));
        uint16_t done = 0;
        uint16_t error = writeHandle(out.handle, reinterpret_cast<const uint8_t*>(data + start),
                                     count, done);
        // A write that takes no bytes counts as a failure even without an error code, or the loop
        // would never end. A partial write goes on from where it stopped.
        if (error || done == 0) out.failed = true;
        start += done;
    }
}

}  // namespace

void put(FilterOutput& out, std::string_view text) {
    if (out.failed) return;
    if (text.size() >= WRITE_PIECE) {
        // Large text goes out as it stands rather than through another copy.
        flush(out);
        // Asked again after the flush, since Ctrl-Break may have come during its write.
        if (unwinding()) out.failed = true;
        writePieces(out, text.data(), text.size());
        return;
    }
    out.pending.append(text);
    // Keeps the pending text shorter than WRITE_PIECE between calls.
    if (out.pending.size() >= WRITE_PIECE) flush(out);
}

// Once Ctrl-Break has ended the program, its handles are gone: nothing more is written.
void flush(FilterOutput& out) {
    if (unwinding()) out.failed = true;
    writePieces(out, out.pending.data(), out.pending.size());
    // Cleared after a failure too, so the same text is not tried again.
    out.pending.clear();
}

bool finishOutput(std::string_view filter, FilterOutput& out) {
    flush(out);
    // After Ctrl-Break `failed` is set without a real write error, so there is no message and the
    // result is true.
    if (!out.failed || unwinding()) return true;
    reportFilterError(filter, "Cannot write the output", {});
    return false;
}

void reportFilterError(std::string_view filter, std::string_view what, std::string_view detail) {
    std::string text(filter);
    text += ": ";
    text += what;
    if (!detail.empty()) {
        text += " - ";
        text += detail;
    }
    text += "\r\n";
    putError(text);
}

void putUsage(std::string_view text) {
    FilterOutput out;
    put(out, text);
    flush(out);
}

bool isMissingFile(uint16_t error) {
    // A missing directory on the way to the file is reported like a missing file.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool readInput(std::string_view filter, const std::string& file, std::string& data) {
    // An empty name stands for standard input, handle 0.
    uint16_t error = file.empty() ? readWhole(0, data) : readNamedFile(file, data);
    if (error == DOS_OK) return true;
    reportFilterError(filter, isMissingFile(error) ? "File not found" : "Cannot read the input",
                      upcased(file));
    return false;
}

std::vector<std::string_view> splitLines(std::string_view data) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    // An LF at the very end opens no further line: "a\n\nb\n" gives "a", "" and "b", and empty
    // data gives no lines. The results are views, so the bytes behind `data` must outlive them.
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        size_t next = end == std::string_view::npos ? data.size() : end + 1;
        if (end == std::string_view::npos) end = data.size();
        size_t length = end - start;
        if (length > 0 && data[start + length - 1] == '\r') --length;
        lines.push_back(data.substr(start, length));
        start = next;
    }
    return lines;
}

std::string upcased(std::string_view text) {
    std::string result(text);
    // The cast keeps bytes from 80h up from turning negative where char is signed.
    for (char& ch : result) ch = char(upcase(uint8_t(ch)));
    return result;
}

}  // namespace kernel

// The filters' shared plumbing: command-line words, whole reads, gathered writes and DOS
// text lines.
#include "programs/filter_io.h"

#include <algorithm>

#include "kernel/country/country.h"
#include "kernel/cpu/cpu.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"

namespace kernel {

namespace {

constexpr uint16_t READ_PIECE = 0xFE00;
constexpr size_t WRITE_PIECE = 0x8000;
constexpr char CTRL_Z = 0x1A;

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// Writes text on standard error (handle 2) at once; nothing once Ctrl-Break ended the program.
void putError(std::string_view text) {
    if (unwinding()) return;
    uint16_t done = 0;
    writeHandle(2, reinterpret_cast<const uint8_t*>(text.data()), uint16_t(text.size()), done);
}

}  // namespace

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

void put(FilterOutput& out, std::string_view text) {
    if (out.failed) return;
    out.pending.append(text);
    if (out.pending.size() >= WRITE_PIECE) flush(out);
}

// Once Ctrl-Break has ended the program, its handles are gone: nothing more is written.
void flush(FilterOutput& out) {
    if (unwinding()) out.failed = true;
    size_t start = 0;
    while (!out.failed && start < out.pending.size()) {
        uint16_t count = uint16_t(std::min<size_t>(out.pending.size() - start, WRITE_PIECE));
        uint16_t done = 0;
        uint16_t error = writeHandle(out.handle,
                                     reinterpret_cast<const uint8_t*>(out.pending.data() + start),
                                     count, done);
        if (error || done == 0) out.failed = true;
        start += done;
    }
    out.pending.clear();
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
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool readInput(std::string_view filter, const std::string& file, std::string& data) {
    uint16_t error = file.empty() ? readWhole(0, data) : readNamedFile(file, data);
    if (error == DOS_OK) return true;
    reportFilterError(filter, isMissingFile(error) ? "File not found" : "Cannot read the input",
                      upcased(file));
    return false;
}

std::vector<std::string_view> splitLines(std::string_view data) {
    std::vector<std::string_view> lines;
    size_t start = 0;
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
    for (char& ch : result) ch = char(upcase(uint8_t(ch)));
    return result;
}

}  // namespace kernel

// SORT [/R] [/+n] [file]: the lines of the file or of standard input in the order of the code
// page's collating table, from column n on, written with CR LF line ends. Lines that collate
// alike keep their input order. Input beyond the memory budget is sorted in runs kept in
// unnamed host temporary files and merged, so memory stays bounded whatever the input's size.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/ascii.h"
#include "base/host_io.h"
#include "kernel/country/country.h"
#include "kernel/cpu/cpu.h"
#include "kernel/dos_errors.h"
#include "programs/filter_io.h"

namespace kernel {

namespace {

constexpr std::string_view SORT_USAGE =
    "Sorts lines of text and writes them to standard output.\r\n"
    "\r\n"
    "SORT [/R] [/+n] [[drive:][path]filename]\r\n"
    "command | SORT [/R] [/+n]\r\n"
    "\r\n"
    "  /R        Sorts in reverse order (Z to A, then 9 to 0).\r\n"
    "  /+n       Compares the lines from column n on (1 is the first).\r\n"
    "  filename  The file to sort; without it SORT reads standard input.\r\n";

struct SortOptions {
    bool reverse = false;
    size_t column = 1;
    std::string file;
};

uint8_t failure(std::string_view what, std::string_view detail) {
    reportFilterError("SORT", what, detail);
    return 1;
}

constexpr int GO_ON = -1;

// GO_ON when the options were read; otherwise the exit code to end with (0 after the usage).
int readOptions(std::string_view arguments, SortOptions& options) {
    for (const FilterWord& word : splitFilterWords(arguments)) {
        const std::string& text = word.text;
        if (!word.quoted && text.size() >= 2 && text[0] == '/') {
            char letter = asciiUpper(text[1]);
            if (text == "/?") {
                putUsage(SORT_USAGE);
                return 0;
            }
            if (letter == 'R' && text.size() == 2) {
                options.reverse = true;
                continue;
            }
            if (text[1] == '+') {
                size_t column = 0;
                const char* begin = text.data() + 2;
                const char* end = text.data() + text.size();
                auto [stop, error] = std::from_chars(begin, end, column);
                if (begin != end && error == std::errc() && stop == end && column >= 1) {
                    options.column = column;
                    continue;
                }
            }
            return failure("Invalid switch", text);
        }
        if (!options.file.empty()) return failure("Too many parameters", text);
        options.file = text;
    }
    return GO_ON;
}


// How lines compare: the collating weights of the active code page (every byte its own weight
// without a table), the columns skipped and the direction.
struct Collation {
    uint8_t weight[256];
    size_t skip = 0;
    bool reverse = false;
};

void loadCollation(const SortOptions& options, Collation& collation) {
    for (int i = 0; i < 256; ++i) collation.weight[i] = uint8_t(i);
    FarPointer table;
    if (getCountryTable(6, table) && readWord(table.segment, table.offset) == 256)
        std::copy_n(hostAddress(table.segment, uint16_t(table.offset + 2)), 256, collation.weight);
    collation.skip = options.column - 1;
    collation.reverse = options.reverse;
}

std::string_view keyOf(const Collation& collation, std::string_view line) {
    return line.size() > collation.skip ? line.substr(collation.skip) : std::string_view();
}

// <0, 0 or >0 as line a sorts before, alike or after line b (direction applied).
int compareLines(const Collation& collation, std::string_view a, std::string_view b) {
    a = keyOf(collation, a);
    b = keyOf(collation, b);
    size_t n = std::min(a.size(), b.size());
    int order = 0;
    for (size_t i = 0; i < n && order == 0; ++i)
        order = int(collation.weight[uint8_t(a[i])]) - int(collation.weight[uint8_t(b[i])]);
    if (order == 0) order = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    return collation.reverse ? -order : order;
}

// One line of a run in memory: the weights of its first eight key bytes (big-endian, so that
// comparing them compares the keys' starts), where it is in the run's text and its length.
struct LineRecord {
    uint64_t prefix;
    uint32_t offset;
    uint32_t length;
};

uint64_t keyPrefix(const Collation& collation, std::string_view line) {
    std::string_view key = keyOf(collation, line);
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < key.size() ? collation.weight[uint8_t(key[i])] : 0);
    return collation.reverse ? ~prefix : prefix;
}

// The lines read so far and not yet written to a run file.
struct Run {
    ByteBuffer text;
    ByteBuffer records;   // LineRecord entries
    size_t count = 0;
    LineRecord* lines() { return reinterpret_cast<LineRecord*>(records.data); }
    std::string_view line(const LineRecord& record) const {
        return {text.data + record.offset, record.length};
    }
};

// Sorts the run's records; equal lines keep their input order (the offsets say it).
void sortRun(const Collation& collation, Run& run) {
    std::sort(run.lines(), run.lines() + run.count,
              [&](const LineRecord& a, const LineRecord& b) {
                  if (a.prefix != b.prefix) return a.prefix < b.prefix;
                  int order = compareLines(collation, run.line(a), run.line(b));
                  return order != 0 ? order < 0 : a.offset < b.offset;
              });
}

// Adds a block of whole lines to the run. False (the run unchanged) when host memory ran out.
bool addBlock(const Collation& collation, Run& run, std::string_view block) {
    size_t lines = size_t(std::count(block.begin(), block.end(), '\n'));
    if (!block.empty() && block.back() != '\n') ++lines;
    if (!reserveBytes(run.text, run.text.size + block.size()) ||
        !reserveBytes(run.records, (run.count + lines) * sizeof(LineRecord)))
        return false;
    char* copy = run.text.data + run.text.size;
    std::memcpy(copy, block.data(), block.size());
    run.text.size += block.size();
    std::string_view rest(copy, block.size()), line;
    while (takeLine(rest, line)) {
        run.lines()[run.count++] = {keyPrefix(collation, line),
                                    uint32_t(line.data() - run.text.data),
                                    uint32_t(line.size())};
    }
    run.records.size = run.count * sizeof(LineRecord);
    return true;
}

// Unnamed host files: they vanish with the process, whichever way it ends.
int openTemporaryFile() {
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder) folder = "/tmp";
    int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = std::string(folder) + "/kelvash-sort-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

enum class SortFailure { None, Memory, TemporaryFile, TemporaryWrite, Input };

// Writes all `bytes` of the pieces, going on after short writes; false on an error.
bool writeGathered(int fd, iovec* pieces, size_t count, size_t bytes) {
    while (bytes > 0) {
        ssize_t done = writev(fd, pieces, int(count));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes -= size_t(done);
        while (count > 0 && size_t(done) >= pieces->iov_len) {
            done -= ssize_t(pieces->iov_len);
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<char*>(pieces->iov_base) + done;
            pieces->iov_len -= size_t(done);
        }
    }
    return true;
}

// Writes the sorted run into a new temporary file, one line and LF each, and empties the run.
SortFailure spillRun(const Collation& collation, Run& run, ByteBuffer& runFiles) {
    sortRun(collation, run);
    if (!reserveBytes(runFiles, runFiles.size + sizeof(int))) return SortFailure::Memory;
    int fd = openTemporaryFile();
    if (fd < 0) return SortFailure::TemporaryFile;
    std::memcpy(runFiles.data + runFiles.size, &fd, sizeof fd);
    runFiles.size += sizeof fd;
    // Gathered writes straight from the run's text: spilling happens when memory is short,
    // so it takes none.
    static char lineEnd = '\n';
    constexpr size_t BATCH = 512;
    iovec pieces[2 * BATCH];
    for (size_t first = 0; first < run.count; first += BATCH) {
        size_t count = std::min(BATCH, run.count - first), bytes = 0;
        for (size_t i = 0; i < count; ++i) {
            std::string_view line = run.line(run.lines()[first + i]);
            pieces[2 * i] = {const_cast<char*>(line.data()), line.size()};
            pieces[2 * i + 1] = {&lineEnd, 1};
            bytes += line.size() + 1;
        }
        if (!writeGathered(fd, pieces, 2 * count, bytes)) return SortFailure::TemporaryWrite;
    }
    run.text.size = run.records.size = run.count = 0;
    return SortFailure::None;
}

// Reads one run file back a line at a time.
struct RunCursor {
    int fd = -1;
    off_t position = 0;     // in the file, of the first byte after the buffer
    bool drained = false;   // the whole file has been read into the buffer
    ByteBuffer buffer;
    size_t start = 0;       // of the current line in the buffer
    std::string_view line;  // the current line, without its LF
};

constexpr size_t CURSOR_PIECE = 64 * 1024;

// Moves to the next line. False at the end of the run or on failure (`failure` says which).
bool nextRunLine(RunCursor& cursor, SortFailure& failure) {
    cursor.start += cursor.line.size() + (cursor.line.data() ? 1 : 0);
    for (;;) {
        ByteBuffer& buffer = cursor.buffer;
        const char* from = buffer.data + cursor.start;
        size_t left = buffer.size - cursor.start;
        const void* end = left > 0 ? std::memchr(from, '\n', left) : nullptr;
        if (end) {
            cursor.line = {from, size_t(static_cast<const char*>(end) - from)};
            return true;
        }
        if (cursor.drained) return false;
        if (left > 0) std::memmove(buffer.data, from, left);
        buffer.size = left;
        cursor.start = 0;
        cursor.line = {};
        if (!reserveBytes(buffer, buffer.size + CURSOR_PIECE)) {
            failure = SortFailure::Memory;
            return false;
        }
        HostTransfer got =
            hostReadAllAt(cursor.fd, buffer.data + buffer.size, CURSOR_PIECE, cursor.position);
        if (got.error) {
            failure = SortFailure::TemporaryWrite;
            return false;
        }
        if (got.done == 0) cursor.drained = true;
        buffer.size += got.done;
        cursor.position += off_t(got.done);
    }
}

// Merges the run files into the output: at each step the least current line, the earlier
// run first among equal ones (runs hold the input in order, so ties keep their order).
SortFailure mergeRuns(const Collation& collation, const int* fds, size_t count,
                      FilterOutput& out) {
    ByteBuffer cursorRoom, heapRoom;
    if (!reserveBytes(cursorRoom, count * sizeof(RunCursor)) ||
        !reserveBytes(heapRoom, count * sizeof(size_t)))
        return SortFailure::Memory;
    auto* cursors = reinterpret_cast<RunCursor*>(cursorRoom.data);
    auto* heap = reinterpret_cast<size_t*>(heapRoom.data);
    for (size_t i = 0; i < count; ++i) new (&cursors[i]) RunCursor{};
    SortFailure failure = SortFailure::None;
    auto before = [&](size_t a, size_t b) {
        int order = compareLines(collation, cursors[a].line, cursors[b].line);
        return order != 0 ? order < 0 : a < b;
    };
    auto siftDown = [&](size_t at, size_t size) {
        for (;;) {
            size_t least = at, left = 2 * at + 1, right = left + 1;
            if (left < size && before(heap[left], heap[least])) least = left;
            if (right < size && before(heap[right], heap[least])) least = right;
            if (least == at) return;
            std::swap(heap[at], heap[least]);
            at = least;
        }
    };
    size_t size = 0;
    for (size_t i = 0; i < count && failure == SortFailure::None; ++i) {
        cursors[i].fd = fds[i];
        if (nextRunLine(cursors[i], failure)) heap[size++] = i;
    }
    for (size_t i = size / 2; i-- > 0;) siftDown(i, size);
    while (size > 0 && failure == SortFailure::None && !out.failed) {
        RunCursor& least = cursors[heap[0]];
        put(out, least.line);
        put(out, "\r\n");
        if (!nextRunLine(least, failure)) heap[0] = heap[--size];
        siftDown(0, size);
    }
    for (size_t i = 0; i < count; ++i) cursors[i].~RunCursor();
    return failure;
}

SortFailure sortInput(const Collation& collation, LineReader& reader, size_t budget,
                      FilterOutput& out) {
    Run run;
    ByteBuffer runFiles;   // descriptors of the spilled runs
    SortFailure failure = SortFailure::None;
    std::string_view block;
    uint16_t error = DOS_OK;
    while (failure == SortFailure::None && nextLineBlock(reader, block, error)) {
        size_t wanted = run.text.size + block.size() + run.records.size +
                        (size_t(std::count(block.begin(), block.end(), '\n')) + 1) *
                            sizeof(LineRecord);
        if (run.count > 0 && wanted > budget) failure = spillRun(collation, run, runFiles);
        if (failure != SortFailure::None) break;
        if (addBlock(collation, run, block)) continue;
        // Host memory ran out before the budget: what is held goes to a run, then again.
        if (run.count > 0) failure = spillRun(collation, run, runFiles);
        if (failure == SortFailure::None && !addBlock(collation, run, block))
            failure = SortFailure::Memory;
    }
    if (failure == SortFailure::None && error != DOS_OK)
        failure = error == ERROR_NOT_ENOUGH_MEMORY ? SortFailure::Memory : SortFailure::Input;
    if (failure == SortFailure::None && runFiles.size == 0) {
        sortRun(collation, run);
        for (size_t i = 0; i < run.count && !out.failed; ++i) {
            put(out, run.line(run.lines()[i]));
            put(out, "\r\n");
        }
    } else if (failure == SortFailure::None) {
        if (run.count > 0) failure = spillRun(collation, run, runFiles);
        releaseBytes(run.text);   // the merge's read pieces get the room
        releaseBytes(run.records);
        releaseBytes(reader.buffer);
        if (failure == SortFailure::None)
            failure = mergeRuns(collation, reinterpret_cast<const int*>(runFiles.data),
                                runFiles.size / sizeof(int), out);
    }
    for (size_t at = 0; at + sizeof(int) <= runFiles.size; at += sizeof(int)) {
        int fd;
        std::memcpy(&fd, runFiles.data + at, sizeof fd);
        close(fd);
    }
    return failure;
}

// The budget for lines held in memory: a quarter of the host's memory, at most 256 MB.
size_t defaultBudget() {
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    size_t budget = size_t(256) << 20;
    if (pages > 0 && pageSize > 0) budget = std::min(budget, size_t(pages) * size_t(pageSize) / 4);
    return std::max(budget, size_t(1) << 20);
}

}  // namespace

uint8_t runSortWithin(std::string_view arguments, size_t memoryBudget) {
    SortOptions options;
    if (int stop = readOptions(arguments, options); stop != GO_ON) return uint8_t(stop);
    LineReader reader;
    if (!openLineReader("SORT", options.file, reader)) return 1;
    Collation collation;
    loadCollation(options, collation);
    FilterOutput out;
    SortFailure outcome = sortInput(collation, reader, memoryBudget, out);
    closeLineReader(reader);
    flush(out);
    if (unwinding()) return 1;   // Ctrl-Break ended the program: nothing more is said
    switch (outcome) {
    case SortFailure::None: break;
    case SortFailure::Memory: return failure("Insufficient memory", {});
    case SortFailure::TemporaryFile: return failure("Cannot create a temporary file", {});
    case SortFailure::TemporaryWrite: return failure("Cannot write a temporary file", {});
    case SortFailure::Input: return failure("Cannot read the input", upcased(options.file));
    }
    if (out.failed) return failure("Cannot write the output", {});
    return 0;
}

uint8_t runSort(std::string_view arguments) { return runSortWithin(arguments, defaultBudget()); }

}  // namespace kernel

// FC [/A] [/C] [/L] [/LBn] [/N] [/T] [/W] [/nnnn] file1 file2, FC /B file1 file2: compares
// files as text lines, resynchronising after each difference once nnnn lines (2 unless
// given) match again, or byte by byte with the offsets of the differing bytes. Executables
// and other binary kinds compare as bytes unless /L says otherwise. Wildcards in file1 pair
// each file with file2's pattern or directory. Exit codes: 0 alike, 1 different, 2 error.
#include <algorithm>
#include <cstdio>

#include "kernel/country/country.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "programs/program_texts.h"
#include "programs/program_tools.h"
#include "programs/utilities.h"

namespace kernel {

namespace {

// Compares two files, or a series of pairs when the first name has wildcards, and returns the
// outcome as an exit code. runFc settles which names belong together; comparePair loads both
// files, chooses between bytes and lines and hands the data on. Text lines are held twice, as they
// are for printing and in a normalised form for comparing, so ignoring case or blanks does not
// alter what is shown. The pairs share one FilterOutput, which runFc flushes at the end.
constexpr uint16_t MSG_FC_HELP = 355;
constexpr uint16_t MSG_FC_COMPARING = 356;
constexpr uint16_t MSG_FC_NO_DIFFERENCES = 357;
constexpr uint16_t MSG_FC_LONGER = 358;
constexpr uint16_t MSG_FC_RESYNC_FAILED = 359;
constexpr uint16_t MSG_FC_CANNOT_OPEN = 360;

constexpr std::string_view FC = "FC";
constexpr uint8_t FC_SAME = 0;
constexpr uint8_t FC_DIFFERENT = 1;
// The order of the three codes matters: runFc keeps the largest, so an error must outrank a
// difference and a difference must outrank equality.
constexpr uint8_t FC_ERROR = 2;
constexpr uint8_t TAB_WIDTH = 8;

struct FcOptions {
    bool abbreviate = false;   // /A
    bool binary = false;       // /B
    bool text = false;         // /L
    bool ignoreCase = false;   // /C
    bool numbers = false;      // /N
    bool keepTabs = false;     // /T
    bool squeezeBlanks = false;   // /W
    // Upper limit of lines that the search for a new match may pass over on each side.
    size_t buffer = 100;       // /LBn
    // Lines that must match in a row before the two files count as together again.
    size_t resync = 2;         // /nnnn
    std::vector<std::string> names;
};

// Five digits at the most keep the value within 99999. Zero is refused: with a run of 0 lines,
// alikeFrom would accept the first place tried.
bool readNumber(std::string_view text, size_t& value) {
    if (text.empty() || text.size() > 5) return false;
    value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + size_t(ch - '0');
    }
    return value > 0;
}

// Lies outside the exit codes, so readOptions can return either this or the code to end with.
constexpr int GO_ON = -1;

int readOptions(std::string_view arguments, FcOptions& options) {
    for (const FilterWord& word : splitFilterWords(arguments)) {
        if (!isSwitch(word)) {
            options.names.push_back(word.text);
            continue;
        }
        std::string name = switchName(word);
        size_t number = 0;
        if (name == "?") {
            showText(MSG_FC_HELP);
            return FC_SAME;
        }
        if (name == "A") options.abbreviate = true;
        else if (name == "B") options.binary = true;
        else if (name == "C") options.ignoreCase = true;
        else if (name == "L") options.text = true;
        else if (name == "N") options.numbers = true;
        else if (name == "T") options.keepTabs = true;
        else if (name == "W") options.squeezeBlanks = true;
        else if (name.compare(0, 2, "LB") == 0 && readNumber(name.substr(2), number))
            options.buffer = number;
        else if (readNumber(name, number)) options.resync = number;
        else {
            reportError(FC, MSG_PROGRAM_INVALID_SWITCH, word.text);
            return FC_ERROR;
        }
    }
    if (options.names.size() < 2) {
        reportError(FC, MSG_PROGRAM_PARAMETER_MISSING);
        return FC_ERROR;
    }
    if (options.names.size() > 2) {
        reportError(FC, MSG_PROGRAM_TOO_MANY_PARAMETERS, options.names[2]);
        return FC_ERROR;
    }
    return GO_ON;
}

// The file's bytes exactly, Ctrl-Z and all.
uint16_t readRaw(const std::string& name, std::string& data) {
    uint16_t handle = 0;
    if (uint16_t error = openFile(name.c_str(), 0, handle)) return error;
    std::string piece(0xFE00, '\0');
    uint16_t error = DOS_OK;
    for (;;) {
        uint16_t done = 0;
        error = readHandle(handle, reinterpret_cast<uint8_t*>(piece.data()), 0xFE00, done);
        // A read of zero bytes is the end of the file. An error leaves the loop the same way, so
        // the handle is closed in both cases.
        if (error || done == 0) break;
        data.append(piece, 0, done);
    }
    closeHandle(handle);
    return error;
}

bool binaryKind(const std::string& name) {
    // Looks for dots and separators together, so a dot in a directory name does not count: in
    // "A.B\FILE" the last one found is the backslash, and there is no extension.
    size_t dot = name.find_last_of(".\\:/");
    if (dot == std::string::npos || name[dot] != '.') return false;
    std::string extension = upcased(name.substr(dot + 1));
    for (const char* kind : {"EXE", "COM", "SYS", "OBJ", "LIB", "BIN"})
        if (extension == kind) return true;
    return false;
}

// Lists the differences in the length both files share, then names the longer file first. Unequal
// lengths count as different even when all shared bytes are alike.
uint8_t compareBinary(const std::string& first, const std::string& second,
                      const std::string& a, const std::string& b, FilterOutput& out) {
    bool differ = false;
    size_t common = std::min(a.size(), b.size());
    char line[32];
    for (size_t i = 0; i < common; ++i) {
        if (a[i] == b[i]) continue;
        differ = true;
        // The casts keep bytes from 80h up from being sign-extended and printed with leading FFs
        // where char is signed.
        std::snprintf(line, sizeof line, "%08zX: %02X %02X\r\n", i, uint8_t(a[i]), uint8_t(b[i]));
        put(out, line);
    }
    if (a.size() != b.size()) {
        put(out, programText(MSG_FC_LONGER, a.size() > b.size() ? std::initializer_list<std::string_view>{first, second}
                                                                 : std::initializer_list<std::string_view>{second, first}));
        return FC_DIFFERENT;
    }
    if (!differ) put(out, programText(MSG_FC_NO_DIFFERENCES));
    else put(out, "\r\n");
    return differ ? FC_DIFFERENT : FC_SAME;
}

// The form of a line that is compared: case folded with /C, blanks squeezed with /W.
std::string comparable(const FcOptions& options, std::string_view line) {
    std::string out;
    bool blank = false;
    for (char ch : line) {
        if (options.squeezeBlanks && (ch == ' ' || ch == '\t')) {
            blank = true;
            continue;
        }
        // A run of blanks is only remembered, and becomes one space when another character
        // follows. Leading and trailing blanks thus vanish: "  a \t b " becomes "a b".
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += options.ignoreCase ? char(upcase(uint8_t(ch))) : ch;
    }
    return out;
}

// Once compareText has filled `keys`, it runs parallel to `lines`, one key for each line. `name`
// and `lines` refer to strings held by comparePair, which must outlive this.
struct TextSide {
    const std::string* name;
    std::vector<std::string_view> lines;
    std::vector<std::string> keys;
};

void putLine(const FcOptions& options, const TextSide& side, size_t index, FilterOutput& out) {
    if (options.numbers) put(out, padLeft(std::to_string(index + 1), 5) + ":  ");
    std::string_view line = side.lines[index];
    if (options.keepTabs) {
        put(out, line);
    } else {
        // A tab fills up to the next multiple of TAB_WIDTH: after "ab" it adds 6 spaces. The line
        // number already put out is not counted.
        std::string expanded;
        for (char ch : line) {
            if (ch != '\t') expanded += ch;
            else expanded.append(TAB_WIDTH - expanded.size() % TAB_WIDTH, ' ');
        }
        put(out, expanded);
    }
    put(out, "\r\n");
}

// One side of a difference block: the last line alike before it, the differing lines and
// the first line alike after it; with /A only the first and last with "..." between.
void putBlock(const FcOptions& options, const TextSide& side, size_t from, size_t to,
              FilterOutput& out) {
    put(out, "***** " + *side.name + "\r\n");
    size_t first = from > 0 ? from - 1 : from;
    size_t last = std::min(to + 1, side.lines.size());   // one past the last shown
    // One or two lines have nothing between them to leave out, so they are shown in full even with
    // /A.
    if (options.abbreviate && last - first > 2) {
        putLine(options, side, first, out);
        put(out, "...\r\n");
        putLine(options, side, last - 1, out);
        return;
    }
    for (size_t i = first; i < last; ++i) putLine(options, side, i, out);
}

// Lines a.. and b.. match for `run` lines, or both files end together before that.
bool alikeFrom(const TextSide& x, const TextSide& y, size_t a, size_t b, size_t run) {
    for (size_t k = 0; k < run; ++k) {
        bool endX = a + k >= x.keys.size(), endY = b + k >= y.keys.size();
        // Ending together counts as a match; otherwise files with fewer than `run` lines left
        // after a difference could not come together again. One side ending alone is a mismatch.
        if (endX || endY) return endX && endY;
        if (x.keys[a + k] != y.keys[b + k]) return false;
    }
    return true;
}

uint8_t compareText(const FcOptions& options, TextSide& x, TextSide& y, FilterOutput& out) {
    // The keys are made once beforehand, since the search below may compare the same line many
    // times.
    for (TextSide* side : {&x, &y})
        for (std::string_view line : side->lines) side->keys.push_back(comparable(options, line));
    size_t i = 0, j = 0;
    bool differ = false;
    while (i < x.keys.size() || j < y.keys.size()) {
        if (i < x.keys.size() && j < y.keys.size() && x.keys[i] == y.keys[j]) {
            ++i, ++j;
            continue;
        }
        differ = true;
        bool found = false;
        size_t a = 0, b = 0;
        // Tries the skips in order of their sum, so the match found passes over the fewest lines
        // in total. If y has one extra line, sum 1 with da 0 and db 1 finds it. Starting at 1
        // moves at least one side on, so the outer loop comes to an end.
        for (size_t sum = 1; !found && sum <= 2 * options.buffer; ++sum) {
            for (size_t da = 0; da <= sum && !found; ++da) {
                size_t db = sum - da;
                if (da > options.buffer || db > options.buffer) continue;
                // A position equal to the size is allowed: it means skipping all that is left,
                // which matches when both sides stand at their end.
                if (i + da > x.keys.size() || j + db > y.keys.size()) continue;
                if (alikeFrom(x, y, i + da, j + db, options.resync)) {
                    found = true;
                    a = i + da;
                    b = j + db;
                }
            }
        }
        // Without a new match there is no place to go on from, so the pair ends here after showing
        // a limited stretch of each side.
        if (!found) {
            putBlock(options, x, i, std::min(i + options.buffer, x.keys.size()), out);
            putBlock(options, y, j, std::min(j + options.buffer, y.keys.size()), out);
            put(out, programText(MSG_FC_RESYNC_FAILED));
            return FC_DIFFERENT;
        }
        putBlock(options, x, i, a, out);
        putBlock(options, y, j, b, out);
        put(out, "*****\r\n\r\n");
        i = a;
        j = b;
    }
    if (!differ) put(out, programText(MSG_FC_NO_DIFFERENCES));
    return differ ? FC_DIFFERENT : FC_SAME;
}

uint8_t comparePair(const FcOptions& options, const std::string& first,
                    const std::string& second, FilterOutput& out) {
    std::string shownFirst = upcased(first), shownSecond = upcased(second);
    // /B wins over /L. With neither, one name of a binary kind is enough to compare both files as
    // bytes.
    bool binary = options.binary || (!options.text && (binaryKind(first) || binaryKind(second)));
    std::string a, b;
    // readNamedFile stops at the first Ctrl-Z, so a text comparison does not see what follows it;
    // readRaw takes everything.
    uint16_t error = binary ? readRaw(first, a) : readNamedFile(first, a);
    const std::string* failed = &shownFirst;
    if (!error) {
        error = binary ? readRaw(second, b) : readNamedFile(second, b);
        failed = &shownSecond;
    }
    if (error) {
        // Results of earlier pairs may still be pending; they go out first so that the error text
        // does not overtake them.
        flush(out);
        showErrorText(MSG_FC_CANNOT_OPEN, {*failed});
        return FC_ERROR;
    }
    put(out, programText(MSG_FC_COMPARING, {shownFirst, shownSecond}));
    if (binary) return compareBinary(shownFirst, shownSecond, a, b, out);
    TextSide x{&shownFirst, splitLines(a), {}}, y{&shownSecond, splitLines(b), {}};
    return compareText(options, x, y, out);
}

}  // namespace

uint8_t runFc(std::string_view arguments) {
    FcOptions options;
    if (int stop = readOptions(arguments, options); stop != GO_ON) return uint8_t(stop);
    const std::string& first = options.names[0];
    const std::string& second = options.names[1];
    FilterOutput out;
    if (!hasWildcard(first)) {
        std::string other = second;
        if (!hasWildcard(second) && isDirectory(second)) {
            std::string directory, name;
            splitPath(first, directory, name);
            other = joinPath(second, name);
        } else if (hasWildcard(second)) {
            std::string directory, name, pattern;
            splitPath(first, directory, name);
            // Overwrites `directory` on purpose of the join below: the result takes its directory
            // from `second` and only its name from `first`.
            splitPath(second, directory, pattern);
            other = joinPath(directory, applyNamePattern(pattern, name));
        }
        uint8_t result = comparePair(options, first, other, out);
        flush(out);
        return result;
    }
    std::vector<FoundEntry> found;
    findEntries(first, 0, found);
    if (found.empty()) {
        showErrorText(MSG_FC_CANNOT_OPEN, {upcased(first)});
        return FC_ERROR;
    }
    std::string firstDirectory, unused, secondDirectory, pattern;
    splitPath(first, firstDirectory, unused);
    // A directory is joined whole with each name found; splitting it would take its last part for
    // the name pattern.
    bool intoDirectory = !hasWildcard(second) && isDirectory(second);
    splitPath(second, secondDirectory, pattern);
    uint8_t result = FC_SAME;
    for (const FoundEntry& entry : found) {
        if (breakRequested()) break;
        std::string other = intoDirectory ? joinPath(second, entry.name)
                                          : joinPath(secondDirectory,
                                                     applyNamePattern(pattern, entry.name));
        // The highest code so far is kept: pairs giving 0, 2 and 1 end in 2. A failed pair
        // therefore does not stop the others.
        result = std::max(result, comparePair(options, joinPath(firstDirectory, entry.name),
                                              other, out));
    }
    flush(out);
    return result;
}

}  // namespace kernel

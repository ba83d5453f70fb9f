// FIND [/V] [/C] [/N] [/I] "string" [file ...]: the lines of each file (or of standard input)
// that contain the string, or with /V those that do not; /C counts them, /N numbers them,
// /I ignores letter case. Each file gets a "---------- NAME" heading. Exit code 0 when some
// line was found, 1 when none was, 2 after an error.
#include <string>

#include "base/ascii.h"
#include "kernel/country/country.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "programs/filter_io.h"

namespace kernel {

namespace {

// Options are parsed first, and each input then goes through the same search, which pulls blocks
// of whole lines from a LineReader and appends what qualifies to one shared FilterOutput. Because
// that output is held back in memory, it is flushed before an error message goes to standard
// error, which keeps the two in order. A file that fails is reported and skipped, and the search
// goes on with the next. The exit code is settled only after the last flush, and an error on the
// way outranks lines found.
constexpr std::string_view FIND_USAGE =
    "Searches for a text string in files or in standard input.\r\n"
    "\r\n"
    "FIND [/V] [/C] [/N] [/I] \"string\" [[drive:][path]filename ...]\r\n"
    "\r\n"
    "  /V        Shows the lines that do not contain the string.\r\n"
    "  /C        Shows only the number of such lines.\r\n"
    "  /N        Shows each line's number before it.\r\n"
    "  /I        Ignores the case of letters.\r\n"
    "  \"string\"  The text to find, in double quotes (\"\" for a quote inside).\r\n"
    "  filename  A file to search; without one FIND reads standard input.\r\n";

constexpr uint8_t FOUND = 0;
constexpr uint8_t NOT_FOUND = 1;
constexpr uint8_t FIND_ERROR = 2;

// `haveString` records that a quoted word was seen, so a search string with no characters still
// counts as given and the next word is taken as a file name.
struct FindOptions {
    bool invert = false;
    bool count = false;
    bool numbers = false;
    bool ignoreCase = false;
    bool haveString = false;
    std::string string;
    std::vector<std::string> files;
};

void report(std::string_view what, std::string_view detail) {
    reportFilterError("FIND", what, detail);
}

// Lies outside the exit codes 0 to 2, so that /?, which stops with FOUND (0), can be told from
// "carry on".
constexpr int GO_ON = -1;

// Returns GO_ON when the search may run, otherwise the exit code to end with; a message or the
// usage text has then been written already.
int readOptions(std::string_view arguments, FindOptions& options) {
    for (const FilterWord& word : splitFilterWords(arguments)) {
        const std::string& text = word.text;
        // Only an unquoted word can be a switch: "/V" in quotes is taken as the search string, or
        // as a file name once the string is known.
        if (!word.quoted && text.size() >= 1 && text[0] == '/') {
            if (text == "/?") {
                putUsage(FIND_USAGE);
                return FOUND;
            }
            // Stays null for a word that is not exactly one known letter after the slash, so "/"
            // and "/VX" are both refused below.
            bool* flag = nullptr;
            if (text.size() == 2) {
                switch (asciiUpper(text[1])) {
                case 'V': flag = &options.invert; break;
                case 'C': flag = &options.count; break;
                case 'N': flag = &options.numbers; break;
                case 'I': flag = &options.ignoreCase; break;
                default: break;
                }
            }
            if (!flag) {
                report("Invalid switch", text);
                return FIND_ERROR;
            }
            *flag = true;
        } else if (!options.haveString) {
            // The first word that is no switch must be the quoted string. Later words are file
            // names, quoted or not.
            if (!word.quoted) {
                report("The search string must be in double quotes", text);
                return FIND_ERROR;
            }
            options.haveString = true;
            options.string = text;
        } else {
            options.files.push_back(text);
        }
    }
    if (!options.haveString) {
        report("Required parameter missing", {});
        return FIND_ERROR;
    }
    return GO_ON;
}

// Compares bytes, folding both sides through `upcase` when case is ignored.
bool contains(std::string_view line, std::string_view wanted, bool ignoreCase) {
    if (!ignoreCase) return line.find(wanted) != std::string_view::npos;
    // Needed before the loop: a wanted text longer than the line cannot match. The loop then tries
    // the starts 0 to line size minus wanted size, so 3 bytes in a line of 5 give the starts 0, 1
    // and 2.
    if (wanted.size() > line.size()) return false;
    for (size_t start = 0; start + wanted.size() <= line.size(); ++start) {
        size_t i = 0;
        while (i < wanted.size() &&
               upcase(uint8_t(line[start + i])) == upcase(uint8_t(wanted[i])))
            ++i;
        if (i == wanted.size()) return true;
    }
    return false;
}

// Searches one input; writes the heading (when named) and the lines or the count. The number
// of lines that qualified; `error` is the DOS error of a read that failed on the way.
size_t search(const FindOptions& options, LineReader& reader, const std::string* name,
              FilterOutput& out, uint16_t& error) {
    if (name) {
        put(out, "\r\n---------- ");
        put(out, upcased(*name));
        // With /C the heading line stays open, because the count is written behind it at the end:
        // "---------- NAME: 3".
        if (!options.count) put(out, "\r\n");
    }
    // Both counters live outside the block loop, so line numbers run on from one block to the next
    // and start again at 1 for each input.
    size_t found = 0, number = 0;
    std::string_view block, line;
    while (nextLineBlock(reader, block, error)) {
        while (takeLine(block, line)) {
            ++number;
            // Equal values mean the line does not qualify: a match with /V, or no match without
            // it.
            if (contains(line, options.string, options.ignoreCase) == options.invert) continue;
            ++found;
            if (options.count) continue;
            if (options.numbers) {
                put(out, "[");
                put(out, std::to_string(number));
                put(out, "]");
            }
            put(out, line);
            put(out, "\r\n");
        }
    }
    if (options.count) {
        put(out, name ? ": " : "");
        put(out, std::to_string(found));
        put(out, "\r\n");
    }
    return found;
}

}  // namespace

uint8_t runFind(std::string_view arguments) {
    FindOptions options;
    // /? and bad options end here, before an input is opened.
    if (int stop = readOptions(arguments, options); stop != GO_ON) return uint8_t(stop);

    FilterOutput out;
    size_t found = 0;
    bool failed = false;
    if (options.files.empty()) {
        LineReader reader;
        uint16_t error = DOS_OK;
        found += search(options, reader, nullptr, out, error);
        if (error) {
            flush(out);
            report("Cannot read standard input", {});
            return FIND_ERROR;
        }
    }
    for (const std::string& file : options.files) {
        LineReader reader;
        uint16_t error = openFile(file.c_str(), 0, reader.handle);
        if (error) {
            flush(out);
            report(isMissingFile(error) ? "File not found" : "Cannot read the file",
                   upcased(file));
            failed = true;
            continue;
        }
        reader.ownsHandle = true;
        found += search(options, reader, &file, out, error);
        closeLineReader(reader);
        // `error` was 0 after the open, so a value here comes from reading. Lines found before the
        // failure are still written, but `failed` makes the exit code 2.
        if (error) {
            flush(out);
            report("Cannot read the file", upcased(file));
            failed = true;
        }
    }
    // finishOutput stands first so that the pending output is written even when a file has failed
    // already.
    if (!finishOutput("FIND", out) || failed) return FIND_ERROR;
    return found ? FOUND : NOT_FOUND;
}

}  // namespace kernel

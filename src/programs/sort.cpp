// SORT [/R] [/+n] [file]: the lines of the file or of standard input in the order of the code
// page's collating table, from column n on, written with CR LF line ends. Lines that collate
// alike keep their input order.
#include <algorithm>
#include <charconv>

#include "base/ascii.h"
#include "kernel/country/country.h"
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

}  // namespace

uint8_t runSort(std::string_view arguments) {
    SortOptions options;
    if (int stop = readOptions(arguments, options); stop != GO_ON) return uint8_t(stop);

    std::string data;
    if (!readInput("SORT", options.file, data)) return 1;

    // The collating weights of the active code page (every byte its own weight without one).
    uint8_t weight[256];
    for (int i = 0; i < 256; ++i) weight[i] = uint8_t(i);
    FarPointer table;
    if (getCountryTable(6, table) && readWord(table.segment, table.offset) == 256)
        std::copy_n(hostAddress(table.segment, uint16_t(table.offset + 2)), 256, weight);

    std::vector<std::string_view> lines = splitLines(data);
    size_t skip = options.column - 1;
    auto key = [skip](std::string_view line) {
        return line.size() > skip ? line.substr(skip) : std::string_view();
    };
    auto before = [&](std::string_view a, std::string_view b) {
        a = key(a);
        b = key(b);
        size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            uint8_t wa = weight[uint8_t(a[i])], wb = weight[uint8_t(b[i])];
            if (wa != wb) return wa < wb;
        }
        return a.size() < b.size();
    };
    if (options.reverse)
        std::stable_sort(lines.begin(), lines.end(),
                         [&](std::string_view a, std::string_view b) { return before(b, a); });
    else
        std::stable_sort(lines.begin(), lines.end(), before);

    FilterOutput out;
    for (std::string_view line : lines) {
        put(out, line);
        put(out, "\r\n");
    }
    flush(out);
    return 0;
}

}  // namespace kernel

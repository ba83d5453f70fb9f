// MORE [file]: the file or standard input a screen page at a time. After each page a
// "-- More --" line waits for a key (any key goes on, Ctrl-C stops). Without a terminal, or
// when the output is not the console, everything passes through unchanged.
#include "kernel/console/console.h"
#include "kernel/dos_errors.h"
#include "kernel/files/handles.h"
#include "programs/filter_io.h"

namespace kernel {

namespace {

constexpr std::string_view MORE_USAGE =
    "Shows text one screen page at a time.\r\n"
    "\r\n"
    "MORE [[drive:][path]filename]\r\n"
    "command | MORE\r\n"
    "\r\n"
    "  filename  The file to show; without it MORE reads standard input.\r\n"
    "After each page, press any key to see the next one, or Ctrl-C to stop.\r\n";

constexpr std::string_view MORE_PROMPT = "-- More --";
constexpr uint16_t KEY_CTRL_C = 3;
constexpr uint8_t TAB_WIDTH = 8;

uint8_t failure(std::string_view what, std::string_view detail) {
    reportFilterError("MORE", what, detail);
    return 1;
}

// Pages go to the console only when a person is there to press the keys.
bool paging() {
    uint16_t info = 0;
    if (getDeviceInformation(1, info) != DOS_OK) return false;
    return (info & DEVICE_INFO_DEVICE) && (info & DEVICE_INFO_CONSOLE_OUTPUT) &&
           keyboardIsTerminal() && screenIsTerminal();
}

// Writes the text in pages of rows-1 screen lines; long lines wrap at the screen's width. A
// LF ends a line with or without a CR before it. The size is taken afresh for every page, so a
// window resized while MORE waits gets pages of its new size.
void showPaged(std::string_view data, FilterOutput& out) {
    uint16_t rows = 25, columns = 80;
    auto measure = [&] {
        lineModeSize(columns, rows);
        if (rows < 2) rows = 25;
        if (columns == 0) columns = 80;
    };
    measure();
    uint16_t lines = 0, column = 0;
    size_t start = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        char ch = data[i];
        bool lineDone = false;
        if (ch == '\n') {
            lineDone = true;
        } else if (ch == '\r') {
            column = 0;
        } else if (ch == '\t') {
            column = uint16_t((column / TAB_WIDTH + 1) * TAB_WIDTH);
        } else if (uint8_t(ch) >= ' ' || ch == 0) {
            ++column;
        }
        if (column >= columns) lineDone = true;
        if (!lineDone) continue;
        column = 0;
        if (++lines < rows - 1) continue;
        put(out, data.substr(start, i + 1 - start));
        start = i + 1;
        lines = 0;
        put(out, MORE_PROMPT);
        flush(out);
        uint16_t key = readKeyboard();
        put(out, "\r");
        put(out, std::string(MORE_PROMPT.size(), ' '));
        put(out, "\r");
        if (key == 0 && keyboardInputEnded()) break;
        if ((key & 0xFF) == KEY_CTRL_C) return;
        measure();
    }
    put(out, data.substr(start));
}

}  // namespace

uint8_t runMore(std::string_view arguments) {
    std::string file;
    for (const FilterWord& word : splitFilterWords(arguments)) {
        if (!word.quoted && word.text == "/?") {
            putUsage(MORE_USAGE);
            return 0;
        }
        if (!word.quoted && word.text[0] == '/') return failure("Invalid switch", word.text);
        if (!file.empty()) return failure("Too many parameters", word.text);
        file = word.text;
    }
    std::string data;
    if (!readInput("MORE", file, data)) return 1;

    FilterOutput out;
    if (paging()) showPaged(data, out);
    else put(out, data);
    flush(out);
    return 0;
}

}  // namespace kernel

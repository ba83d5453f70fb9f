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

// Where the page stands between blocks of the input, and what the reader asked for.
struct Page {
    uint16_t rows = 25, columns = 80;
    uint16_t lines = 0, column = 0;
    bool stopped = false;    // Ctrl-C: nothing more is shown
    bool unpaged = false;    // the keys ran out: the rest goes through without pages
};

// The size is taken afresh for every page, so a window resized while MORE waits gets pages of
// its new size.
void measure(Page& page) {
    lineModeSize(page.columns, page.rows);
    if (page.rows < 2) page.rows = 25;
    if (page.columns == 0) page.columns = 80;
}

// Writes a block of the text in pages of rows-1 screen lines; long lines wrap at the screen's
// width. A LF ends a line with or without a CR before it.
void showPaged(std::string_view data, Page& page, FilterOutput& out) {
    size_t start = 0;
    for (size_t i = 0; i < data.size() && !page.unpaged; ++i) {
        char ch = data[i];
        bool lineDone = false;
        if (ch == '\n') {
            lineDone = true;
        } else if (ch == '\r') {
            page.column = 0;
        } else if (ch == '\t') {
            page.column = uint16_t((page.column / TAB_WIDTH + 1) * TAB_WIDTH);
        } else if (uint8_t(ch) >= ' ' || ch == 0) {
            ++page.column;
        }
        if (page.column >= page.columns) lineDone = true;
        if (!lineDone) continue;
        page.column = 0;
        if (++page.lines < page.rows - 1) continue;
        put(out, data.substr(start, i + 1 - start));
        start = i + 1;
        page.lines = 0;
        put(out, MORE_PROMPT);
        flush(out);
        uint16_t key = readKeyboard();
        put(out, "\r");
        put(out, std::string(MORE_PROMPT.size(), ' '));
        put(out, "\r");
        if (key == 0 && keyboardInputEnded()) page.unpaged = true;
        else if ((key & 0xFF) == KEY_CTRL_C) {
            page.stopped = true;
            return;
        } else {
            measure(page);
        }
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
    LineReader reader;
    if (!openLineReader("MORE", file, reader)) return 1;
    FilterOutput out;
    Page page;
    bool paged = paging();
    if (paged) measure(page);
    std::string_view block;
    uint16_t error = DOS_OK;
    while (!page.stopped && nextLineBlock(reader, block, error)) {
        if (paged && !page.unpaged) showPaged(block, page, out);
        else put(out, block);
    }
    closeLineReader(reader);
    if (!finishOutput("MORE", out)) return 1;
    if (error) return failure("Cannot read the input", upcased(file));
    return 0;
}

}  // namespace kernel

// EDIT [file]: a full-screen text editor of the DOS kind on the text screen: a menu bar (Alt
// with the menu's letter, or F10), File New/Open/Save/Save As/Exit, Edit Cut/Copy/Paste/Clear,
// Search Find/Repeat Last Find/Change; F8 starts marking a block that the cursor keys extend.
// Long lines scroll sideways; a file keeps its line ends and the code page's characters.
#include <algorithm>

#include "kernel/console/console.h"
#include "kernel/console/video.h"
#include "kernel/country/country.h"
#include "kernel/cpu/cpu.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "programs/edit_text.h"
#include "programs/program_texts.h"
#include "programs/program_tools.h"
#include "programs/utilities.h"

namespace kernel {

namespace {

constexpr uint16_t MSG_EDIT_HELP = 320;
constexpr uint16_t MSG_EDIT_NEEDS_TERMINAL = 321;
constexpr uint16_t MSG_EDIT_NEW_FILE = 322;
constexpr uint16_t MSG_EDIT_CANNOT_OPEN = 323;
constexpr uint16_t MSG_EDIT_CANNOT_SAVE = 324;
constexpr uint16_t MSG_EDIT_SAVED = 325;
constexpr uint16_t MSG_EDIT_FILE_NAME = 326;
constexpr uint16_t MSG_EDIT_FILE_TO_OPEN = 327;
constexpr uint16_t MSG_EDIT_SAVE_CHANGES = 328;
constexpr uint16_t MSG_EDIT_NOT_FOUND = 329;
constexpr uint16_t MSG_EDIT_FIND_WHAT = 361;
constexpr uint16_t MSG_EDIT_CHANGE_TO = 362;
constexpr uint16_t MSG_EDIT_CHANGE_HOW = 363;
constexpr uint16_t MSG_EDIT_CHANGE_THIS = 364;
constexpr uint16_t MSG_EDIT_CHANGED = 365;
constexpr uint16_t MSG_EDIT_KEYS = 366;
constexpr uint16_t MSG_EDIT_MARKING = 367;
constexpr uint16_t MSG_EDIT_HINTS = 368;
constexpr uint16_t MSG_EDIT_BOX_KEYS = 369;
constexpr uint16_t MSG_EDIT_UNTITLED = 370;
constexpr uint16_t MSG_EDIT_PLACE = 371;

constexpr std::string_view EDIT = "EDIT";

// Colours as the BIOS has them: background << 4 | foreground.
constexpr uint8_t TEXT_COLOUR = 0x17;       // grey on blue
constexpr uint8_t MARKED_COLOUR = 0x71;     // blue on grey
constexpr uint8_t BAR_COLOUR = 0x70;        // black on grey
constexpr uint8_t HOT_COLOUR = 0x7F;        // a menu's letter: white on grey
constexpr uint8_t CHOSEN_COLOUR = 0x07;     // the chosen menu entry: grey on black
constexpr uint8_t STATUS_COLOUR = 0x30;     // black on cyan
constexpr uint8_t BOX_COLOUR = 0x70;

// Keys: the character, or for extended keys 256 + scan code.
constexpr int EXTENDED = 256;
constexpr int KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_ENTER = 13, KEY_ESCAPE = 27;
constexpr int KEY_CTRL_V = 22, KEY_CTRL_X = 24;
// Adding 256 keeps these apart from characters, which end at 255: F3 with scan code 0x3D becomes
// 317.
constexpr int KEY_F1 = EXTENDED + 0x3B, KEY_F3 = EXTENDED + 0x3D, KEY_F8 = EXTENDED + 0x42,
              KEY_F10 = EXTENDED + 0x44;
constexpr int KEY_HOME = EXTENDED + 0x47, KEY_UP = EXTENDED + 0x48, KEY_PAGE_UP = EXTENDED + 0x49,
              KEY_LEFT = EXTENDED + 0x4B, KEY_RIGHT = EXTENDED + 0x4D, KEY_END = EXTENDED + 0x4F,
              KEY_DOWN = EXTENDED + 0x50, KEY_PAGE_DOWN = EXTENDED + 0x51,
              KEY_INSERT = EXTENDED + 0x52, KEY_DELETE = EXTENDED + 0x53;
constexpr int KEY_CTRL_LEFT = EXTENDED + 0x73, KEY_CTRL_RIGHT = EXTENDED + 0x74,
              KEY_CTRL_END = EXTENDED + 0x75, KEY_CTRL_HOME = EXTENDED + 0x77,
              KEY_CTRL_INSERT = EXTENDED + 0x92;
constexpr int KEY_ALT_F = EXTENDED + 0x21, KEY_ALT_E = EXTENDED + 0x12,
              KEY_ALT_S = EXTENDED + 0x1F, KEY_ALT_H = EXTENDED + 0x23;

// What a menu entry or a shortcut key asks for; run() carries it out. None is what menus() gives
// when the user leaves without choosing.
enum class Command {
    None, New, Open, Save, SaveAs, Exit, Cut, Copy, Paste, Clear, Find, Repeat, Change, About
};

struct MenuItem {
    const char* label;   // the letter after '&' is the item's key
    Command command;
};
struct Menu {
    const char* title;
    int altKey;
    std::vector<MenuItem> items;
};
// The order matters: menuColumn adds up the titles from the left, Left and Right step through the
// indexes, and F10 opens the first menu. The blanks inside the Edit labels bring each of them to
// 15 columns, so the key names end in line.
const std::vector<Menu> MENUS = {
    {"&File", KEY_ALT_F,
     {{"&New", Command::New}, {"&Open...", Command::Open}, {"&Save", Command::Save},
      {"Save &As...", Command::SaveAs}, {"E&xit", Command::Exit}}},
    {"&Edit", KEY_ALT_E,
     {{"Cu&t      Ctrl+X", Command::Cut}, {"&Copy   Ctrl+Ins", Command::Copy},
      {"&Paste    Ctrl+V", Command::Paste}, {"Cl&ear       Del", Command::Clear}}},
    {"&Search", KEY_ALT_S,
     {{"&Find...", Command::Find}, {"&Repeat Last Find  F3", Command::Repeat},
      {"&Change...", Command::Change}}},
    {"&Help", KEY_ALT_H, {{"&Keys and About", Command::About}}},
};

// The whole state of one session, handed to every function that draws or edits. The code indexes
// text.lines with cursor.line unchecked, so there must be at least one line and the cursor must
// lie within the text; moveTo keeps it there.
struct Editor {
    EditText text;
    std::string fileName;        // as typed, upper-cased; empty while untitled
    TextPosition cursor;
    // moveTo sets it, except when moveToLine asks it not to. So the cursor returns to its old
    // column after passing a shorter line.
    size_t wantedColumn = 0;     // the screen column up and down keep to
    // left counts screen columns, not bytes, so a tab counts with its full width.
    size_t top = 0, left = 0;    // the first line and screen column shown
    bool marking = false;
    // The fixed end of the block; the cursor is the other end and may lie before or after it.
    // Means something only while marking is set.
    TextPosition mark;
    bool overwrite = false;
    std::string clipboard;
    // Kept after Find and Change: both offer it again as the starting value, and F3 searches for
    // it.
    std::string findWhat;
    bool matchCase = false;
    std::string note;            // shown on the status line until the next key
    std::string hints, boxKeys, untitled, placeFormat;   // drawn at every key: read once
    bool done = false;
    // The screen's own memory, row by row, two bytes a cell: the character, then its colour.
    // runEdit fetches it after the full view has begun.
    uint8_t* cells = nullptr;
    uint16_t rows = 25, columns = 80;
    // Rows 0 and 1 hold the menu bar and the title.
    uint16_t textTop() const { return 2; }
    // The bar, the title and the status line take three rows, so 25 rows leave 22 for text. The
    // result is at least 1, which paging and followCursor rely on.
    uint16_t textRows() const { return uint16_t(rows > 4 ? rows - 3 : 1); }
};

// A catalogue text for the screen: one line, its line end dropped.
std::string screenText(uint16_t id, std::initializer_list<std::string_view> fields = {}) {
    std::string text = programText(id, fields);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// ---- Drawing ----

void putCell(Editor& e, uint16_t row, uint16_t column, uint8_t ch, uint8_t colour) {
    // All drawing ends here, so callers may run past the edges of the screen: what does not fit is
    // dropped instead of written outside the cells.
    if (row >= e.rows || column >= e.columns) return;
    // On 80 columns, row 1 and column 2 give the offset (80 + 2) * 2 = 164.
    uint8_t* cell = e.cells + (size_t(row) * e.columns + column) * 2;
    cell[0] = ch;
    cell[1] = colour;
}

void putText(Editor& e, uint16_t row, uint16_t column, std::string_view text, uint8_t colour) {
    for (char ch : text) putCell(e, row, column++, uint8_t(ch), colour);
}

void fillRow(Editor& e, uint16_t row, uint8_t colour, uint16_t from = 0) {
    for (uint16_t c = from; c < e.columns; ++c) putCell(e, row, c, ' ', colour);
}

// A label with its '&' letter in the hot colour; the width it took.
uint16_t putLabel(Editor& e, uint16_t row, uint16_t column, std::string_view label,
                  uint8_t colour, uint8_t hot) {
    uint16_t width = 0;
    for (size_t i = 0; i < label.size(); ++i) {
        // The '&' itself takes no column; the character after it is drawn in the hot colour.
        // "E&xit" therefore takes 4 columns.
        if (label[i] == '&' && i + 1 < label.size()) {
            putCell(e, row, uint16_t(column + width++), uint8_t(label[++i]), hot);
            continue;
        }
        putCell(e, row, uint16_t(column + width++), uint8_t(label[i]), colour);
    }
    return width;
}

// Must agree with the width putLabel draws. It does as long as each '&' stands before a letter, as
// in MENUS.
uint16_t labelWidth(std::string_view label) {
    return uint16_t(label.size() - std::count(label.begin(), label.end(), '&'));
}

// The upper-case letter after '&', or 0 for a label without one.
char labelKey(std::string_view label) {
    size_t at = label.find('&');
    return at == std::string_view::npos || at + 1 >= label.size()
               ? 0 : char(upcase(uint8_t(label[at + 1])));
}

// Each title is followed by two free columns: File starts at 2, Edit at 2 + 4 + 2 = 8, Search at
// 14 and Help at 22. drawMenuBar and menus both ask here, so an opened menu hangs under its title.
uint16_t menuColumn(size_t index) {
    uint16_t column = 2;
    for (size_t i = 0; i < index; ++i) column = uint16_t(column + labelWidth(MENUS[i].title) + 2);
    return column;
}

// open is the index of the opened menu; -1 matches no index and leaves all the titles in the bar's
// colour.
void drawMenuBar(Editor& e, int open) {
    fillRow(e, 0, BAR_COLOUR);
    for (size_t i = 0; i < MENUS.size(); ++i) {
        bool chosen = int(i) == open;
        uint16_t column = menuColumn(i);
        putCell(e, 0, uint16_t(column - 1), ' ', chosen ? CHOSEN_COLOUR : BAR_COLOUR);
        uint16_t width = putLabel(e, 0, column, MENUS[i].title, chosen ? CHOSEN_COLOUR : BAR_COLOUR,
                                  chosen ? CHOSEN_COLOUR : HOT_COLOUR);
        putCell(e, 0, uint16_t(column + width), ' ', chosen ? CHOSEN_COLOUR : BAR_COLOUR);
    }
}

void drawTitle(Editor& e) {
    for (uint16_t c = 0; c < e.columns; ++c) putCell(e, 1, c, 0xC4, TEXT_COLOUR);
    std::string title = " " + (e.fileName.empty() ? e.untitled : e.fileName) + " ";
    // A title as wide as the screen or wider starts at column 0, and putCell cuts its end.
    uint16_t start = uint16_t(title.size() < e.columns ? (e.columns - title.size()) / 2 : 0);
    putText(e, 1, start, title, MARKED_COLOUR);
}

bool marked(const Editor& e, TextPosition at) {
    if (!e.marking) return false;
    // The two ends are put in order first, because the cursor may have moved to either side of the
    // mark. The later end is not part of the block: with a mark at column 2 and the cursor at 5,
    // columns 2, 3 and 4 are marked.
    TextPosition from = std::min(e.mark, e.cursor), to = std::max(e.mark, e.cursor);
    return !(at < from) && at < to;
}

void drawText(Editor& e) {
    for (uint16_t r = 0; r < e.textRows(); ++r) {
        uint16_t row = uint16_t(e.textTop() + r);
        fillRow(e, row, TEXT_COLOUR);
        size_t index = e.top + r;
        // Rows below the last line stay blank.
        if (index >= e.text.lines.size()) continue;
        const std::string& line = e.text.lines[index];
        size_t screen = 0;
        // The loop goes one step past the last character, because the line end is a position of
        // its own: when it lies in the block it shows as one marked blank, and so does an empty
        // line inside a block.
        for (size_t i = 0; i <= line.size(); ++i) {
            bool lineEnd = i == line.size();
            // A tab reaches to the next multiple of the tab width: with a width of 8, one at
            // column 3 ends at 8 and one at column 8 ends at 16. This has to match screenColumnOf,
            // or the cursor would stand beside its character.
            size_t next = !lineEnd && line[i] == '\t'
                              ? (screen / EDIT_TAB_WIDTH + 1) * EDIT_TAB_WIDTH : screen + 1;
            uint8_t colour = marked(e, {index, i}) ? MARKED_COLOUR : TEXT_COLOUR;
            if (lineEnd) {
                if (colour == MARKED_COLOUR && screen >= e.left)
                    putCell(e, row, uint16_t(screen - e.left), ' ', colour);
                break;
            }
            // Each column is tested by itself, since a tab may begin left of the shown part and
            // end inside it.
            for (size_t s = screen; s < next; ++s)
                if (s >= e.left && s - e.left < e.columns)
                    putCell(e, row, uint16_t(s - e.left), line[i] == '\t' ? ' ' : uint8_t(line[i]),
                            colour);
            screen = next;
            // The rest of the line lies right of the screen.
            if (screen >= e.left + e.columns) break;
        }
    }
}

void drawStatus(Editor& e) {
    uint16_t row = uint16_t(e.rows - 1);
    fillRow(e, row, STATUS_COLOUR);
    // A note takes the place of the key hints until handleKey clears it at the next key.
    std::string left = " " + (e.note.empty() ? e.hints : e.note);
    putText(e, row, 0, left, STATUS_COLOUR);
    // Positions count from 0 inside and from 1 on the screen. The column is the one seen on the
    // screen, so it differs from the byte position after a tab.
    size_t column = screenColumnOf(e.text.lines[e.cursor.line], e.cursor.column) + 1;
    std::string place = fillFields(e.placeFormat, {padLeft(std::to_string(e.cursor.line + 1), 5),
                                                   padLeft(std::to_string(column), 3)});
    // Drawn after the left text, so the place stays readable when a long note reaches this far. It
    // is left out when it would fill the row.
    if (place.size() < e.columns) putText(e, row, uint16_t(e.columns - place.size()), place,
                                          STATUS_COLOUR);
}

// Keeps the cursor in view: the lines shown and the columns scrolled sideways follow it.
void followCursor(Editor& e) {
    if (e.cursor.line < e.top) e.top = e.cursor.line;
    if (e.cursor.line >= e.top + e.textRows()) e.top = e.cursor.line - e.textRows() + 1;
    size_t screen = screenColumnOf(e.text.lines[e.cursor.line], e.cursor.column);
    if (screen < e.left) e.left = screen;
    if (screen >= e.left + e.columns) e.left = screen - e.columns + 1;
}

// Draws the whole screen anew. followCursor must come first, because the text and the hardware
// cursor are placed by top and left. Boxes and menus are painted over the result, and the next
// drawAll is what removes them again.
void drawAll(Editor& e, int openMenu = -1) {
    followCursor(e);
    drawMenuBar(e, openMenu);
    drawTitle(e);
    drawText(e);
    drawStatus(e);
    size_t screen = screenColumnOf(e.text.lines[e.cursor.line], e.cursor.column);
    // followCursor has brought the cursor into view, so neither subtraction can fall below zero.
    videoSetCursor(activePage(), uint8_t(e.textTop() + e.cursor.line - e.top),
                   uint8_t(screen - e.left));
}

// One key as a number: below 256 a character, from 256 on an extended key, and -1 when the input
// has ended. Boxes and menus take -1 like Esc, and runEdit leaves its loop on it.
int readKey() {
    uint16_t key = readKeyboard();
    if (key == 0 && keyboardInputEnded()) return -1;
    uint8_t ch = uint8_t(key & 0xFF);
    // The left arrow, scan code 0x4B, becomes 331 whether its low byte is 0 or 0xE0, so both forms
    // match KEY_LEFT.
    return ch == 0 || ch == 0xE0 ? EXTENDED + (key >> 8) : ch;
}

// ---- Boxes: a message with keys, and a line to type ----

void drawBox(Editor& e, uint16_t top, uint16_t height, uint16_t width) {
    // Centred on the screen. askChoice and askLine work out the same left edge for their text, so
    // a change here has to be made there too.
    uint16_t left = uint16_t(e.columns > width ? (e.columns - width) / 2 : 0);
    for (uint16_t r = 0; r < height; ++r) {
        for (uint16_t c = 0; c < width; ++c) {
            uint8_t ch = ' ';
            bool topRow = r == 0, bottomRow = r + 1 == height;
            bool leftColumn = c == 0, rightColumn = c + 1 == width;
            if ((topRow || bottomRow) && !leftColumn && !rightColumn) ch = 0xC4;
            else if ((leftColumn || rightColumn) && !topRow && !bottomRow) ch = 0xB3;
            else if (topRow && leftColumn) ch = 0xDA;
            else if (topRow && rightColumn) ch = 0xBF;
            else if (bottomRow && leftColumn) ch = 0xC0;
            else if (bottomRow && rightColumn) ch = 0xD9;
            putCell(e, uint16_t(top + r), uint16_t(left + c), ch, BOX_COLOUR);
        }
    }
}

// Shows `text` and waits for one of `keys` (upper case); its position, or -1 for Esc.
int askChoice(Editor& e, std::string_view text, std::string_view keys) {
    for (;;) {
        drawAll(e);
        // Four more than the text: a border and a blank on each side.
        uint16_t width = uint16_t(std::min<size_t>(text.size() + 4, e.columns));
        uint16_t top = uint16_t(e.rows / 2 - 2);
        drawBox(e, top, 3, width);
        putText(e, uint16_t(top + 1), uint16_t((e.columns - width) / 2 + 2), text, BOX_COLOUR);
        int key = readKey();
        if (key < 0 || key == KEY_ESCAPE) return -1;
        // Extended keys are passed over, because cutting one down to a char could make it look
        // like one of the keys. A call with "\r" makes a plain message that waits for Enter or
        // Esc.
        if (key < EXTENDED) {
            size_t at = keys.find(char(upcase(uint8_t(key))));
            if (at != std::string_view::npos) return int(at);
        }
    }
}

// A line typed into a box under `prompt`, starting with `value`; false after Esc.
bool askLine(Editor& e, std::string_view prompt, std::string& value) {
    // value is edited in place and stays changed even after Esc, so callers hand over a copy and
    // take it up only when the result is true.
    for (;;) {
        drawAll(e);
        uint16_t width = uint16_t(std::min<int>(60, e.columns));
        uint16_t top = uint16_t(e.rows / 2 - 3);
        uint16_t left = uint16_t((e.columns - width) / 2);
        drawBox(e, top, 5, width);
        putText(e, uint16_t(top + 1), uint16_t(left + 2), prompt, BOX_COLOUR);
        uint16_t fieldWidth = uint16_t(width - 4);
        for (uint16_t c = 0; c < fieldWidth; ++c)
            putCell(e, uint16_t(top + 2), uint16_t(left + 2 + c), ' ', CHOSEN_COLOUR);
        std::string_view shown = value;
        // A long value shows its end, with one cell kept free for the cursor: a box of 60 has a
        // field of 56, and a value of 56 characters shows its last 55.
        if (shown.size() >= fieldWidth) shown = shown.substr(shown.size() - fieldWidth + 1);
        putText(e, uint16_t(top + 2), uint16_t(left + 2), shown, CHOSEN_COLOUR);
        putText(e, uint16_t(top + 3), uint16_t(left + 2), e.boxKeys, BOX_COLOUR);
        videoSetCursor(activePage(), uint8_t(top + 2), uint8_t(left + 2 + shown.size()));
        int key = readKey();
        if (key < 0 || key == KEY_ESCAPE) return false;
        if (key == KEY_ENTER) return true;
        if (key == KEY_BACKSPACE) {
            // The only editing key here: the cursor stays at the end of the value.
            if (!value.empty()) value.pop_back();
        } else if (key < EXTENDED && key >= ' ' && value.size() < 127) {
            // Control characters and extended keys do not get here, and the value stops growing at
            // 127 characters.
            value += char(key);
        }
    }
}

// ---- Files ----

bool loadFile(Editor& e, const std::string& name) {
    std::string data;
    uint16_t handle = 0;
    uint16_t error = openFile(name.c_str(), 0, handle);
    if (error == ERROR_FILE_NOT_FOUND) {   // a new file of that name
        e.text = EditText{};
        e.text.finalLineEnd = true;
        e.fileName = upcased(name);
        e.note = screenText(MSG_EDIT_NEW_FILE);
        return true;
    }
    // The current text and its name are still untouched at this point, so after the message the
    // user goes on with them.
    if (error) {
        askChoice(e, screenText(MSG_EDIT_CANNOT_OPEN, {upcased(name)}), "\r");
        return false;
    }
    std::string piece(0x8000, '\0');
    for (;;) {
        uint16_t done = 0;
        if (readHandle(handle, reinterpret_cast<uint8_t*>(piece.data()), 0x8000, done) || !done)
            break;
        data.append(piece, 0, done);
    }
    closeHandle(handle);
    loadText(e.text, data);
    e.fileName = upcased(name);
    // Positions in the previous text may lie outside the new one, so the cursor, the view and the
    // block start afresh.
    e.cursor = {};
    e.top = e.left = 0;
    e.marking = false;
    return true;
}

bool saveFile(Editor& e, const std::string& name) {
    std::string data = savedText(e.text);
    uint16_t handle = 0;
    uint16_t error = createFile(name.c_str(), 0, handle);
    // Remembered apart from error, which a failed write sets later while the handle still has to
    // be closed.
    bool created = error == DOS_OK;
    size_t start = 0;
    while (!error && start < data.size()) {
        // The count for one write is a 16-bit number, so the text goes out in pieces of at most
        // 32768 bytes: 70000 bytes are written as 32768, 32768 and 4464.
        uint16_t count = uint16_t(std::min<size_t>(data.size() - start, 0x8000)), done = 0;
        error = writeHandle(handle, reinterpret_cast<const uint8_t*>(data.data() + start), count,
                            done);
        // A write that reports success but takes fewer bytes than asked means the disk is full; it
        // ends the loop as an error.
        if (!error && done != count) error = ERROR_HANDLE_DISK_FULL;
        start += done;
    }
    // A failed close counts as a failed save, unless an earlier error is already known.
    if (created && closeHandle(handle) != DOS_OK && !error) error = ERROR_WRITE_FAULT;
    if (error) {
        askChoice(e, screenText(MSG_EDIT_CANNOT_SAVE, {upcased(name)}), "\r");
        return false;
    }
    e.fileName = upcased(name);
    // Cleared only after everything is written, so after a failure changesHandled still asks about
    // the text.
    e.text.changed = false;
    e.note = screenText(MSG_EDIT_SAVED, {e.fileName});
    return true;
}

bool saveAs(Editor& e) {
    std::string name = e.fileName;
    // Each step runs only if the one before succeeded: Esc or an empty name saves nothing and
    // gives false, which changesHandled passes on as a cancel.
    return askLine(e, screenText(MSG_EDIT_FILE_NAME), name) && !name.empty() && saveFile(e, name);
}

// Unsaved changes are asked about; false when the user cancels.
bool changesHandled(Editor& e) {
    if (!e.text.changed) return true;
    int answer = askChoice(
        e, screenText(MSG_EDIT_SAVE_CHANGES, {e.fileName.empty() ? e.untitled : e.fileName}),
        "YN");
    // Esc gives -1, N gives 1 and Y gives 0.
    if (answer < 0) return false;
    if (answer == 1) return true;
    // A save that fails or is cancelled gives false as well, so New, Open and Exit stop and the
    // text is kept.
    return e.fileName.empty() ? saveAs(e) : saveFile(e, e.fileName);
}

// ---- Editing ----

void moveTo(Editor& e, TextPosition at, bool keepColumn = false) {
    // Any position may be asked for: the line is limited first, then the column to the length of
    // that line. Callers use this to bring the cursor back after the text has shrunk.
    at.line = std::min(at.line, e.text.lines.size() - 1);
    at.column = std::min(at.column, e.text.lines[at.line].size());
    e.cursor = at;
    if (!keepColumn) e.wantedColumn = screenColumnOf(e.text.lines[at.line], at.column);
}

void moveToLine(Editor& e, size_t line) {
    // A line past the end becomes the last one, so Down on the last line stays there. With a
    // wanted column of 40, the cursor stops at the end of a line of 10 characters and is back at
    // 40 on the next long one.
    line = std::min(line, e.text.lines.size() - 1);
    moveTo(e, {line, byteAtScreenColumn(e.text.lines[line], e.wantedColumn)}, true);
}

// Removes the marked block; true when there was one.
bool eraseMarked(Editor& e) {
    // A mark at the cursor is an empty block. It is dropped and counts as none, so that Delete and
    // Backspace go on to remove a single character.
    if (!e.marking || e.mark == e.cursor) {
        e.marking = false;
        return false;
    }
    // The text behind the cursor may be gone now, so the cursor goes to the position eraseBetween
    // gives back.
    moveTo(e, eraseBetween(e.text, e.mark, e.cursor));
    e.marking = false;
    return true;
}

void typeText(Editor& e, std::string_view piece) {
    // Typed characters, Enter, Tab and Paste all come through here, so each of them replaces a
    // marked block.
    eraseMarked(e);
    // Overwriting replaces one character by one. A line break or a longer piece is inserted in
    // either mode, and at the line end there is nothing to replace.
    if (e.overwrite && piece.size() == 1 && piece[0] != '\n' &&
        e.cursor.column < e.text.lines[e.cursor.line].size())
        eraseBetween(e.text, e.cursor, {e.cursor.line, e.cursor.column + 1});
    moveTo(e, insertText(e.text, e.cursor, piece));
}

bool isWordCharacter(char ch) {
    // char may be signed, and then no byte would compare as 0x80 or more. Those bytes are the code
    // page's upper half and count as letters here.
    uint8_t c = uint8_t(ch);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == '_' || c >= 0x80;
}

void wordLeft(Editor& e) {
    TextPosition at = e.cursor;
    if (at.column == 0) {
        if (at.line > 0) moveTo(e, {at.line - 1, e.text.lines[at.line - 1].size()});
        return;
    }
    const std::string& line = e.text.lines[at.line];
    // First back over what separates the words, then to the start of the word. In "one, two" the
    // cursor goes from 5 over ", " to 3 and on to 0. At column 0 it goes to the end of the line
    // above instead.
    size_t i = at.column;
    while (i > 0 && !isWordCharacter(line[i - 1])) --i;
    while (i > 0 && isWordCharacter(line[i - 1])) --i;
    moveTo(e, {at.line, i});
}

void wordRight(Editor& e) {
    const std::string& line = e.text.lines[e.cursor.line];
    // Goes past the rest of the word and then past the separators, so it stops where the next word
    // starts: in "one, two" from 1 to 5. At the line end it goes to the start of the next line.
    size_t i = e.cursor.column;
    if (i >= line.size()) {
        if (e.cursor.line + 1 < e.text.lines.size()) moveTo(e, {e.cursor.line + 1, 0});
        return;
    }
    while (i < line.size() && isWordCharacter(line[i])) ++i;
    while (i < line.size() && !isWordCharacter(line[i])) ++i;
    moveTo(e, {e.cursor.line, i});
}

void findNext(Editor& e, bool fromHere) {
    if (e.findWhat.empty()) return;
    TextPosition from = e.cursor;
    if (!fromHere) ++from.column;
    TextPosition found;
    if (!findText(e.text, e.findWhat, from, e.matchCase, found)) {
        e.note = screenText(MSG_EDIT_NOT_FOUND);
        return;
    }
    moveTo(e, found);
    // The match becomes a marked block with the cursor behind it, so it shows in colour, and
    // typing, Cut or Delete work on it at once.
    e.mark = found;
    moveTo(e, {found.line, found.column + e.findWhat.size()});
    e.marking = true;
}

void changeText(Editor& e) {
    std::string what = e.findWhat, to;
    if (!askLine(e, screenText(MSG_EDIT_FIND_WHAT), what) || what.empty()) return;
    // Esc at either of the first two questions leaves the search text of earlier searches as it
    // was.
    if (!askLine(e, screenText(MSG_EDIT_CHANGE_TO), to)) return;
    e.findWhat = what;
    int how = askChoice(e, screenText(MSG_EDIT_CHANGE_HOW), "AV");
    if (how < 0) return;
    // 0 stands for A, all at once; 1 stands for V, asking at each match.
    if (how == 0) {
        size_t count = changeAll(e.text, what, to, e.matchCase);
        // The replacing may have shortened lines, so the mark is given up and moveTo brings the
        // cursor back inside the text.
        e.marking = false;
        moveTo(e, e.cursor);
        e.note = screenText(MSG_EDIT_CHANGED, {std::to_string(count)});
        return;
    }
    size_t count = 0;
    TextPosition from{0, 0}, found;
    size_t guard = 0;
    // The guard ends the loop after 100000 matches, whatever the search gives back.
    while (findText(e.text, what, from, e.matchCase, found) && guard++ < 100000) {
        if (found < from) break;   // went round: done
        // The match is made the marked block before asking: the drawAll inside askChoice then
        // scrolls to it and shows it in colour.
        e.mark = found;
        e.cursor = {found.line, found.column + what.size()};
        e.marking = true;
        int answer = askChoice(e, screenText(MSG_EDIT_CHANGE_THIS), "CS");
        e.marking = false;
        // Esc ends the round; the changes already made stay and are counted in the note.
        if (answer < 0) break;
        if (answer == 0) {
            eraseBetween(e.text, found, {found.line, found.column + what.size()});
            // The search goes on behind the new text, so changing "a" to "aa" does not find its
            // own result again.
            from = insertText(e.text, found, to);
            ++count;
        } else {
            from = {found.line, found.column + what.size()};
        }
    }
    // The loop set the cursor directly and the text may have changed under it since, so moveTo
    // limits it and sets the wanted column.
    moveTo(e, e.cursor);
    e.note = screenText(MSG_EDIT_CHANGED, {std::to_string(count)});
}

void run(Editor& e, Command command) {
    switch (command) {
    case Command::None: break;
    case Command::New:
        // Nothing is thrown away before the user has settled the unsaved changes.
        if (changesHandled(e)) {
            e.text = EditText{};
            e.text.finalLineEnd = true;
            e.fileName.clear();
            moveTo(e, {});
            e.marking = false;
        }
        break;
    case Command::Open: {
        std::string name;
        if (changesHandled(e) && askLine(e, screenText(MSG_EDIT_FILE_TO_OPEN), name) &&
            !name.empty())
            loadFile(e, name);
        break;
    }
    case Command::Save:
        if (e.fileName.empty()) saveAs(e);
        else saveFile(e, e.fileName);
        break;
    case Command::SaveAs: saveAs(e); break;
    // Only sets the flag; the loop in runEdit sees it before it reads another key. A cancelled
    // question leaves it false and the editor goes on.
    case Command::Exit: e.done = changesHandled(e); break;
    case Command::Cut:
        // Without a block the clipboard keeps what it had. The copy has to be taken before
        // eraseMarked removes the text.
        if (e.marking) e.clipboard = textBetween(e.text, e.mark, e.cursor);
        eraseMarked(e);
        break;
    case Command::Copy:
        if (e.marking) e.clipboard = textBetween(e.text, e.mark, e.cursor);
        e.marking = false;
        break;
    case Command::Paste:
        // Goes through typeText, so a marked block is replaced by the clipboard.
        if (!e.clipboard.empty()) typeText(e, e.clipboard);
        break;
    case Command::Clear: eraseMarked(e); break;
    case Command::Find: {
        std::string what = e.findWhat;
        if (askLine(e, screenText(MSG_EDIT_FIND_WHAT), what) && !what.empty()) {
            e.findWhat = what;
            // findNext marks only when it finds something, so an old block must not stay behind
            // after a search without result.
            e.marking = false;
            findNext(e, true);
        }
        break;
    }
    case Command::Repeat: findNext(e, false); break;
    case Command::Change: changeText(e); break;
    case Command::About:
        askChoice(e, screenText(MSG_EDIT_KEYS), "\r");
        break;
    }
}

// The menus, opened at `index`; the command chosen, or None.
Command menus(Editor& e, size_t index) {
    size_t item = 0;
    for (;;) {
        // Redraws everything underneath on each round, which wipes the menu shown before when Left
        // or Right opens another one.
        drawAll(e, int(index));
        const Menu& menu = MENUS[index];
        // The widest label sets the width, plus a border and a blank on each side.
        uint16_t width = 0;
        for (const MenuItem& entry : menu.items)
            width = std::max(width, uint16_t(labelWidth(entry.label) + 4));
        uint16_t left = uint16_t(menuColumn(index) - 1);
        // A menu that would pass the right edge is moved left until it fits.
        if (left + width > e.columns) left = uint16_t(e.columns - width);
        // The menu hangs below its title.
        size_t height = menu.items.size() + 2;
        for (size_t r = 0; r < height; ++r) {
            for (uint16_t c = 0; c < width; ++c) {
                uint8_t ch = ' ';
                bool topRow = r == 0, bottomRow = r + 1 == height;
                if ((topRow || bottomRow) && c > 0 && c + 1 < width) ch = 0xC4;
                else if ((c == 0 || c + 1 == width) && !topRow && !bottomRow) ch = 0xB3;
                else if (topRow) ch = c == 0 ? 0xDA : 0xBF;
                else ch = c == 0 ? 0xC0 : 0xD9;
                putCell(e, uint16_t(1 + r), uint16_t(left + c), ch, BOX_COLOUR);
            }
        }
        // The entries start at row 2, just below the box's top border in row 1.
        for (size_t i = 0; i < menu.items.size(); ++i) {
            bool chosen = i == item;
            uint16_t row = uint16_t(2 + i);
            for (uint16_t c = 1; c + 1 < width; ++c)
                putCell(e, row, uint16_t(left + c), ' ', chosen ? CHOSEN_COLOUR : BOX_COLOUR);
            putLabel(e, row, uint16_t(left + 2), menu.items[i].label,
                     chosen ? CHOSEN_COLOUR : BOX_COLOUR, chosen ? CHOSEN_COLOUR : HOT_COLOUR);
        }
        int key = readKey();
        if (key < 0 || key == KEY_ESCAPE) return Command::None;
        if (key == KEY_ENTER) return menu.items[item].command;
        // The size is added before 1 is taken away, because the index is unsigned: with five
        // entries, Up from 0 gives (0 + 4) % 5 = 4, the last one.
        if (key == KEY_UP) item = (item + menu.items.size() - 1) % menu.items.size();
        else if (key == KEY_DOWN) item = (item + 1) % menu.items.size();
        else if (key == KEY_LEFT) index = (index + MENUS.size() - 1) % MENUS.size(), item = 0;
        else if (key == KEY_RIGHT) index = (index + 1) % MENUS.size(), item = 0;
        else if (key < EXTENDED) {
            // A letter picks its entry at once, without Enter; a letter no entry has changes
            // nothing.
            for (const MenuItem& entry : menu.items)
                if (labelKey(entry.label) == char(upcase(uint8_t(key)))) return entry.command;
        } else {
            // Alt with another menu's letter switches straight to that menu.
            for (size_t i = 0; i < MENUS.size(); ++i)
                if (MENUS[i].altKey == key) index = i, item = 0;
        }
    }
}

void handleKey(Editor& e, int key) {
    // Cleared before the key is handled, so that a note set by this key is still there for the
    // next drawing.
    e.note.clear();
    // Refers into the text itself, so it may be used only before the text is changed; Enter
    // therefore copies the indent out of it before typing.
    const std::string& line = e.text.lines[e.cursor.line];
    // Cursor keys extend a block while marking.
    switch (key) {
    // The keys of this first switch only move the cursor and leave marking and mark alone, which
    // is what makes a block grow or shrink with them.
    case KEY_LEFT:
        if (e.cursor.column > 0) moveTo(e, {e.cursor.line, e.cursor.column - 1});
        else if (e.cursor.line > 0) moveTo(e, {e.cursor.line - 1, e.text.lines[e.cursor.line - 1].size()});
        return;
    case KEY_RIGHT:
        if (e.cursor.column < line.size()) moveTo(e, {e.cursor.line, e.cursor.column + 1});
        else if (e.cursor.line + 1 < e.text.lines.size()) moveTo(e, {e.cursor.line + 1, 0});
        return;
    case KEY_UP:
        if (e.cursor.line > 0) moveToLine(e, e.cursor.line - 1);
        return;
    case KEY_DOWN: moveToLine(e, e.cursor.line + 1); return;
    case KEY_PAGE_UP:
        // The view and the cursor go up by the same number of lines, so the cursor keeps its row
        // on the screen until the start of the text is reached.
        e.top = e.top > e.textRows() ? e.top - e.textRows() : 0;
        moveToLine(e, e.cursor.line > e.textRows() ? e.cursor.line - e.textRows() : 0);
        return;
    case KEY_PAGE_DOWN:
        // At least the last line stays in view, however often the key is pressed.
        e.top = std::min(e.top + e.textRows(), e.text.lines.size() - 1);
        moveToLine(e, e.cursor.line + e.textRows());
        return;
    case KEY_HOME: moveTo(e, {e.cursor.line, 0}); return;
    case KEY_END: moveTo(e, {e.cursor.line, line.size()}); return;
    case KEY_CTRL_HOME: moveTo(e, {}); return;
    case KEY_CTRL_END: moveTo(e, {e.text.lines.size() - 1, e.text.lines.back().size()}); return;
    case KEY_CTRL_LEFT: wordLeft(e); return;
    case KEY_CTRL_RIGHT: wordRight(e); return;
    default: break;
    }
    switch (key) {
    case KEY_F8:
        // A second F8 drops the block without touching the text.
        e.marking = !e.marking;
        e.mark = e.cursor;
        if (e.marking) e.note = screenText(MSG_EDIT_MARKING);
        return;
    case KEY_ESCAPE: e.marking = false; return;
    case KEY_F1: run(e, Command::About); return;
    case KEY_F3: run(e, Command::Repeat); return;
    // A menu left with Esc gives Command::None, and run does nothing with that.
    case KEY_F10: run(e, menus(e, 0)); return;
    case KEY_CTRL_X: run(e, Command::Cut); return;
    case KEY_CTRL_INSERT: run(e, Command::Copy); return;
    case KEY_CTRL_V: run(e, Command::Paste); return;
    case KEY_INSERT: e.overwrite = !e.overwrite; return;
    case KEY_DELETE:
        if (eraseMarked(e)) return;
        // At the line end the line break is removed, which joins the next line to this one. The
        // cursor stands at the start of what goes, so it need not move.
        if (e.cursor.column < line.size())
            eraseBetween(e.text, e.cursor, {e.cursor.line, e.cursor.column + 1});
        else if (e.cursor.line + 1 < e.text.lines.size())
            eraseBetween(e.text, e.cursor, {e.cursor.line + 1, 0});
        return;
    case KEY_BACKSPACE: {
        if (eraseMarked(e)) return;
        TextPosition at = e.cursor;
        // The cursor has to go back with the removed character. At column 0 the line break before
        // it is removed, and the cursor ends up where the two lines were joined.
        if (at.column > 0) moveTo(e, eraseBetween(e.text, {at.line, at.column - 1}, at));
        else if (at.line > 0)
            moveTo(e, eraseBetween(e.text, {at.line - 1, e.text.lines[at.line - 1].size()}, at));
        return;
    }
    case KEY_ENTER: {
        // The new line starts where the one above does.
        size_t indent = line.find_first_not_of(" \t");
        // No more of the indent is taken than stands left of the cursor: with 8 blanks and the
        // cursor at column 3, the new line gets 3. A line of blanks only counts as indent over its
        // whole length.
        std::string lead = line.substr(0, std::min(indent == std::string::npos ? line.size() : indent,
                                                   e.cursor.column));
        typeText(e, "\n" + lead);
        return;
    }
    case KEY_TAB: typeText(e, "\t"); return;
    default: break;
    }
    for (size_t i = 0; i < MENUS.size(); ++i)
        if (MENUS[i].altKey == key) return run(e, menus(e, i));
    // Control characters without a meaning of their own and 0x7F are ignored instead of put into
    // the text.
    if (key < EXTENDED && key >= ' ' && key != 0x7F) typeText(e, std::string(1, char(key)));
}

}  // namespace

uint8_t runEdit(std::string_view arguments) {
    std::string file;
    for (const FilterWord& word : splitFilterWords(arguments)) {
        if (isSwitch(word)) {
            std::string name = switchName(word);
            if (name == "?") {
                showText(MSG_EDIT_HELP);
                return 0;
            }
            // /B, /G, /H and /NOHI chose the colours of other screens: nothing to do here.
            if (name != "B" && name != "G" && name != "H" && name != "NOHI") {
                reportError(EDIT, MSG_PROGRAM_INVALID_SWITCH, word.text);
                return 1;
            }
        } else if (file.empty()) {
            file = word.text;
        } else {
            reportError(EDIT, MSG_PROGRAM_TOO_MANY_PARAMETERS, word.text);
            return 1;
        }
    }
    // Tested before the full view begins, so the message goes out as ordinary error text.
    if (!screenIsTerminal() || !keyboardIsTerminal()) {
        showErrorText(MSG_EDIT_NEEDS_TERMINAL, {EDIT});
        return 1;
    }
    Editor e;
    e.text.finalLineEnd = true;
    e.hints = screenText(MSG_EDIT_HINTS);
    e.boxKeys = screenText(MSG_EDIT_BOX_KEYS);
    e.untitled = screenText(MSG_EDIT_UNTITLED);
    // Kept with its fields still open, because drawStatus fills in the line and column at every
    // key.
    e.placeFormat = programFormat(MSG_EDIT_PLACE);
    screenBeginFullView();
    // The cells and the size are taken together once the full view has begun, because putCell
    // works out each address from the number of columns.
    e.cells = screenCells();
    e.rows = textScreen.rows;
    e.columns = textScreen.columns;
    if (!e.cells) {
        // Once the full view has begun, each way out has to end it.
        screenEndFullView();
        return 1;
    }
    // If the file cannot be opened, its message has been shown and the editor starts with an empty
    // untitled text.
    if (!file.empty() && !loadFile(e, file)) e.fileName.clear();
    while (!e.done && !unwinding()) {
        drawAll(e);
        int key = readKey();
        if (key < 0) break;   // the input is gone: nothing more can be typed
        handleKey(e, key);
    }
    screenEndFullView();
    return 0;
}

}  // namespace kernel

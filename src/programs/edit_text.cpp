// EDIT's text and its editing steps; no screen here, so that the steps can be tested alone.
#include "programs/edit_text.h"

#include <algorithm>

#include "kernel/country/country.h"

namespace kernel {

namespace {

// Keeps a text as lines without their line ends, builds that form from file bytes and back, and
// edits it by position. Loading reduces the line ends to two flags, from which saving rebuilds the
// bytes. Steps that take a position clamp it first, so one left over from before an edit is pulled
// back into the text. Between steps there is at least one line, possibly empty; clamping and
// searching rely on it.
constexpr char CTRL_Z = 0x1A;

void clampPosition(const EditText& text, TextPosition& at) {
    // The line is clamped first because the column's limit is that line's length. With lines of 5
    // and 3 bytes, position 9,9 becomes 1,3. Without any line, size() - 1 would wrap round to a
    // huge index.
    at.line = std::min(at.line, text.lines.size() - 1);
    at.column = std::min(at.column, text.lines[at.line].size());
}

// When case is ignored, b must be at least as long as a; findInLine passes pieces of equal length.
bool sameLetters(std::string_view a, std::string_view b, bool matchCase) {
    if (matchCase) return a == b;
    for (size_t i = 0; i < a.size(); ++i)
        if (upcase(uint8_t(a[i])) != upcase(uint8_t(b[i]))) return false;
    return true;
}

// The first place of `wanted` in `line` at or after `from`.
size_t findInLine(std::string_view line, std::string_view wanted, size_t from, bool matchCase) {
    for (size_t at = from; at + wanted.size() <= line.size(); ++at)
        if (sameLetters(line.substr(at, wanted.size()), wanted, matchCase)) return at;
    return std::string_view::npos;
}

}  // namespace

void loadText(EditText& text, std::string_view data) {
    size_t end = data.find(CTRL_Z);
    if (end != std::string_view::npos) data = data.substr(0, end);
    text = EditText{};
    text.lines.clear();
    bool anyLf = false, anyCrLf = false;
    size_t start = 0;
    while (start <= data.size()) {
        size_t lf = data.find('\n', start);
        if (lf == std::string_view::npos) {
            // Data ending in LF leaves nothing after it, which sets finalLineEnd instead of adding
            // an empty line: "a\n" is one line. An empty file still gets its one empty line.
            if (start < data.size() || text.lines.empty()) text.lines.emplace_back(data.substr(start));
            else text.finalLineEnd = true;
            break;
        }
        anyLf = true;
        size_t length = lf - start;
        if (length > 0 && data[lf - 1] == '\r') {
            --length;
            anyCrLf = true;
        }
        text.lines.emplace_back(data.substr(start, length));
        start = lf + 1;
    }
    text.crLf = !anyLf || anyCrLf;   // LF alone only when no line had CR LF
}

std::string savedText(const EditText& text) {
    std::string_view lineEnd = text.crLf ? "\r\n" : "\n";
    std::string out;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        out += text.lines[i];
        if (i + 1 < text.lines.size() || text.finalLineEnd) out += lineEnd;
    }
    return out;
}

// Cuts the line at the position, adds the piece part by part with a new line at each LF, and puts
// the cut-off tail after the last part. Inserting "x\ny" at column 1 of "ab" gives "ax" and "yb".
TextPosition insertText(EditText& text, TextPosition at, std::string_view piece) {
    clampPosition(text, at);
    if (piece.empty()) return at;
    text.changed = true;
    std::string& line = text.lines[at.line];
    std::string tail = line.substr(at.column);
    line.erase(at.column);
    size_t start = 0;
    for (;;) {
        size_t lf = piece.find('\n', start);
        std::string_view part = piece.substr(start, lf == std::string_view::npos ? piece.npos
                                                                                 : lf - start);
        if (!part.empty() && part.back() == '\r' && lf != std::string_view::npos)
            part.remove_suffix(1);
        // Indexed afresh each round, since the insertion below can move the strings and leave
        // `line` dangling.
        text.lines[at.line] += part;
        if (lf == std::string_view::npos) break;
        text.lines.insert(text.lines.begin() + ptrdiff_t(at.line) + 1, std::string());
        ++at.line;
        start = lf + 1;
    }
    // Taken before the tail goes back on, so the position returned lies between the new text and
    // the tail.
    at.column = text.lines[at.line].size();
    text.lines[at.line] += tail;
    return at;
}

std::string textBetween(const EditText& text, TextPosition from, TextPosition to) {
    clampPosition(text, from);
    clampPosition(text, to);
    if (to < from) std::swap(from, to);
    if (from.line == to.line)
        return text.lines[from.line].substr(from.column, to.column - from.column);
    std::string out = text.lines[from.line].substr(from.column);
    for (size_t line = from.line + 1; line < to.line; ++line) out += "\n" + text.lines[line];
    out += "\n" + text.lines[to.line].substr(0, to.column);
    return out;
}

TextPosition eraseBetween(EditText& text, TextPosition from, TextPosition to) {
    clampPosition(text, from);
    clampPosition(text, to);
    if (to < from) std::swap(from, to);
    if (from == to) return from;
    text.changed = true;
    // Copied before anything is cut, because both positions may be on the same line.
    std::string tail = text.lines[to.line].substr(to.column);
    text.lines[from.line].erase(from.column);
    text.lines[from.line] += tail;
    text.lines.erase(text.lines.begin() + ptrdiff_t(from.line) + 1,
                     text.lines.begin() + ptrdiff_t(to.line) + 1);
    return from;
}

bool findText(const EditText& text, std::string_view wanted, TextPosition from, bool matchCase,
              TextPosition& found) {
    if (wanted.empty()) return false;
    clampPosition(text, from);
    size_t count = text.lines.size();
    for (size_t step = 0; step <= count; ++step) {
        size_t line = (from.line + step) % count;
        size_t start = step == 0 ? from.column : 0;
        size_t at = findInLine(text.lines[line], wanted, start, matchCase);
        // Round to the start line again: only what lies before where the search began.
        if (at != std::string_view::npos && step == count && at >= from.column) break;
        if (at != std::string_view::npos) {
            found = {line, at};
            return true;
        }
    }
    return false;
}

size_t changeAll(EditText& text, std::string_view wanted, std::string_view replacement,
                 bool matchCase) {
    if (wanted.empty()) return 0;
    size_t count = 0;
    for (std::string& line : text.lines) {
        size_t at = 0;
        while ((at = findInLine(line, wanted, at, matchCase)) != std::string_view::npos) {
            line.replace(at, wanted.size(), replacement);
            // Stepping past the replacement keeps it from being searched too; changing "a" to "aa"
            // would otherwise never end.
            at += replacement.size();
            ++count;
        }
    }
    if (count) text.changed = true;
    return count;
}

size_t screenColumnOf(std::string_view line, size_t column) {
    size_t screen = 0;
    for (size_t i = 0; i < column && i < line.size(); ++i)
        screen = line[i] == '\t' ? (screen / EDIT_TAB_WIDTH + 1) * EDIT_TAB_WIDTH : screen + 1;
    return screen;
}

size_t byteAtScreenColumn(std::string_view line, size_t screenColumn) {
    size_t screen = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        size_t next = line[i] == '\t' ? (screen / EDIT_TAB_WIDTH + 1) * EDIT_TAB_WIDTH : screen + 1;
        // `next` is the screen column just after this byte. In "ab\tc" columns 2 to 7 all give
        // byte 2, the tab.
        if (next > screenColumn) return i;
        screen = next;
    }
    return line.size();
}

}  // namespace kernel

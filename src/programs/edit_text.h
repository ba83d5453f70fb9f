// EDIT's text: the lines of the file being edited, the line ends it came with (CR LF unless
// it had LF alone), and the editing steps on it: inserting (with line breaks), erasing and
// copying a range, finding and changing, and the screen columns a tab makes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kernel {

struct TextPosition {
    size_t line = 0;
    size_t column = 0;   // a byte index into the line, 0..its length
    bool operator==(const TextPosition&) const = default;
    bool operator<(const TextPosition& other) const {
        return line != other.line ? line < other.line : column < other.column;
    }
};

struct EditText {
    std::vector<std::string> lines{std::string()};
    bool crLf = true;            // lines end in CR LF when saved, else in LF alone
    bool finalLineEnd = false;   // the last line ended in a line end too
    bool changed = false;
};

constexpr size_t EDIT_TAB_WIDTH = 8;

// The text of a file: split at LF (a CR before it belongs to the line end), ending at a
// Ctrl-Z. A file whose lines end in LF alone is saved so again.
void loadText(EditText& text, std::string_view data);
// The bytes to save.
std::string savedText(const EditText& text);

// Inserts `piece` (LF in it breaks the line) at `at`; the position after it.
TextPosition insertText(EditText& text, TextPosition at, std::string_view piece);
// The text from `from` up to `to` (in either order), lines joined by LF.
std::string textBetween(const EditText& text, TextPosition from, TextPosition to);
// Erases it; the position where it was.
TextPosition eraseBetween(EditText& text, TextPosition from, TextPosition to);

// The next place of `wanted` at or after `from`, going round to the top; false when there is
// none. Letter case counts with `matchCase`.
bool findText(const EditText& text, std::string_view wanted, TextPosition from, bool matchCase,
              TextPosition& found);
// Changes every place of `wanted` into `replacement`; how many there were.
size_t changeAll(EditText& text, std::string_view wanted, std::string_view replacement,
                 bool matchCase);

// The screen column of byte `column` of a line (tabs to the next multiple of eight), and the
// byte at (or just before) a screen column.
size_t screenColumnOf(std::string_view line, size_t column);
size_t byteAtScreenColumn(std::string_view line, size_t screenColumn);

}  // namespace kernel

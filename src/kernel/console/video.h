// The text screen inside the console: its cells in DOS memory with the BIOS data area in step,
// the host output it is shown through, and the three ways of showing it (kernel-internal).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kernel {

// ---- Host output, gathered and written in one go ----
struct HostOutput {
    int fd = -1;
    size_t used = 0;
    char bytes[8192];
};
void hostFlush(HostOutput& out);
void hostPut(HostOutput& out, const char* text, size_t length);
inline void hostPutByte(HostOutput& out, uint8_t byte) {
    if (out.used == sizeof out.bytes) hostFlush(out);
    out.bytes[out.used++] = char(byte);
}
void hostPutUtf8(HostOutput& out, uint32_t unicode);
// A byte of DOS text for a host output that is no terminal: as it is, or as UTF-8 when asked.
void hostPutText(HostOutput& out, uint8_t ch);
// True under --output=utf8 (then hostPutText turns bytes from 80h up into UTF-8).
bool utf8OutputOn();
void hostPutSequence(HostOutput& out, const char* format, unsigned a, unsigned b = 0);
// What a character of the code page looks like: the PC's pictures for 00h-1Fh and 7Fh.
uint32_t glyphOf(uint8_t ch);

// ---- The cells in DOS memory ----
constexpr uint32_t VIDEO_BYTES = 0x8000;   // 32 KB at B800h (colour) or B000h (mono)
constexpr uint8_t BLANK_ATTRIBUTE = 0x07;

struct TextScreen {
    uint8_t mode = 3;
    uint16_t columns = 80, rows = 25;
    uint8_t characterHeight = 16;
    // A program chose the size (mode or font call).
    bool programGeometry = false;
    uint8_t crtcIndex = 0;
    uint8_t crtc[32] = {};     // CRTC registers as last written (cursor ones are kept live)
    // Rows the active page is turned by, while teletype output scrolls it without moving the
    // cells: its row r is stored at row (r + turnedRows) % rows. pageCells turns it back first.
    uint16_t turnedRows = 0;
};
extern TextScreen textScreen;

uint16_t videoSegment();                    // B800h, or B000h in mode 7
uint8_t activePage();
uint32_t pageBytes();                       // columns * rows * 2
uint8_t* pageCells(uint8_t page);           // nullptr without memory; never turned
inline uint8_t* screenCells() { return pageCells(activePage()); }
// Where row `row` of the active page is stored while the page may be turned (teletype output
// only); nullptr without memory.
uint8_t* turnedRowCells(uint16_t row);
// Scrolls the whole active page up one row by turning it; the new bottom row is blank in
// `attribute`. Only while no code runs: the cells in memory are not in order until settled.
void turnActivePage(uint8_t attribute);
// Puts the active page's rows back in order (pageCells and a change of size do it themselves).
void settlePageTurn();
// Sets the size (clamped to what the video memory holds) and records it in the BIOS data area.
void setTextGeometry(uint16_t columns, uint16_t rows);
void fillCells(uint8_t* cells, uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
               uint8_t ch, uint8_t attribute);
// Scrolls a window; 0 lines (or more than it holds) blanks it.
void scrollCells(uint8_t* cells, bool up, uint16_t lines, uint8_t attribute, uint16_t top,
                 uint16_t left, uint16_t bottom, uint16_t right);
// The cursor of a page as the BIOS data area has it.
void biosCursorOf(uint8_t page, uint8_t& row, uint8_t& column);
void setBiosCursorOf(uint8_t page, uint8_t row, uint8_t column);

// ---- The full-screen view: the alternate buffer of the terminal drawn from the cells ----
void enterRenderedView(int fd);
void leaveRenderedView();
// The terminal is already in (or already out of) the alternate buffer: only the drawing's
// state follows.
void adoptRenderedView(int fd);
void forgetRenderedView();
// Writes what changed since the last drawing (everything with `all`), then the cursor.
void renderScreen(bool all);
void renderResized();

// ---- Captured output (no terminal): changed rows written as text ----
// `shown` is what the host output has; the rows of the active page that differ are written.
void writeChangedRows(int fd, uint8_t* shown);
// Writes `count` cells of a row as text, trailing blanks dropped: the code page's bytes, or
// with `utf8` the characters as a terminal shows them.
void putRowText(HostOutput& out, const uint8_t* row, uint16_t count, bool utf8 = false);

// ---- Ticks: a helper thread that gets the CPU to stop now and then for a refresh ----
void setScreenTicks(bool on);

}  // namespace kernel

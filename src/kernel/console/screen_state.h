// The screen's state shared by its parts (kernel/console only): which view shows the cells,
// the cursor, and what the host output already has.
#pragma once

#include <cstdint>

#include "kernel/console/video.h"

namespace kernel {

// How the cells reach the host.
enum class ScreenView : uint8_t {
    Lines,      // a terminal in line mode: teletype text scrolls as a line-mode program's
    Full,       // a terminal's alternate buffer drawn from the cells
    Captured,   // no terminal: text, and the rows written directly once they are complete
};

struct Screen {
    int fd = 1;                 // host standard output
    bool terminal = false;      // ... is a terminal
    ScreenView view = ScreenView::Captured;
    uint16_t row = 0, column = 0;          // the active page's cursor
    bool cursorOutside = false;            // ... was put past the screen (hidden there)
    uint8_t cursorStart = 6, cursorEnd = 7;
    uint8_t escape = 0;         // passing an escape sequence through: 1 after ESC, 2 in CSI
    bool afterCarriageReturn = false;      // the last character to the terminal was CR
    bool programHasScreen = false;         // a program runs: the screen is the PC's 80x25
    bool programWrote = false;             // ... and wrote to it
    // Captured output: where the text written so far stands (row unknown: 0xFFFF).
    uint16_t captureRow = 0xFFFF, captureColumn = 0;
    bool capturePlaced = false;            // a program placed the cursor since
    // shownCells has not yet taken up what this kernel itself did to the cells since the last
    // operation. Only while no code runs in the CPU: then nothing else writes them, so there is
    // nothing of a program's to look for, and the copy waits until code is about to run.
    bool shownBehind = false;
    // Teletype output may scroll by turning the page (video.h): set only around the console's
    // own writes while no code runs in the CPU, in the views that keep no second copy.
    bool turnPages = false;

    // The line-mode screen kept while the full-screen view is up.
    uint16_t lineRow = 0, lineColumn = 0, lineColumns = 80, lineRows = 25;
    int64_t lastRender = 0;     // monotonic milliseconds
};
extern Screen screen;

// What the host output shows of the active page, cell for cell (Lines and Captured); in the
// full-screen view, the cells as last looked at, to find the rows a program wrote.
extern uint8_t shownCells[VIDEO_BYTES];
// Rows the program wrote while the full-screen view was up (what is left of them at its end is
// written into the line-mode screen).
extern bool rowTouched[256];
// The line-mode screen kept while the full-screen view is up.
uint8_t* lineScreenCells();

int64_t monotonicMilliseconds();
// Takes up a cursor a program moved by writing the BIOS data area.
void pullCursor();
void pushCursor();                  // the cursor into the BIOS data area
// Before an operation on the cells: direct writes of a program are looked at (the full view
// comes up in line mode, their rows are written when captured, marked in the full view).
void screenSync();
// After one: the host output takes what the operation did.
void screenSettle();
// shownCells made whole again where it was left behind (see Screen::shownBehind).
void catchUpShown();
// A program takes the screen: at a terminal in line mode the full-screen view comes up.
void screenTakeOver();
// Cells and cursor as teletype output moves them (BEL, BS, CR, LF, the wrap, scrolling).
void teletypeCell(uint8_t ch);
void teletypeLineFeed();
// What teletypeCell does for each of `count` characters that are none of BEL, BS, CR and LF.
void teletypeRun(const uint8_t* text, uint32_t count);
// Takes up a change of the terminal's size (noted by SIGWINCH).
void checkResize();
// Scrolls the active page; the host side's idea of the cells follows.
void scrollActive(bool up, uint16_t lines, uint8_t attribute, uint16_t top, uint16_t left,
                  uint16_t bottom, uint16_t right);
// Captured output: `count` cells written at the cursor, as text.
void captureCellText(const uint8_t* cells, uint16_t count);
// Captured output: text is to go on at the cursor; a new line (and blanks up to its column)
// when that is elsewhere than where the text so far ended.
void captureMoveToCursor(HostOutput& out);
// The terminal's size as the screen uses it in line mode.
void terminalGeometry(uint16_t& columns, uint16_t& rows);

}  // namespace kernel

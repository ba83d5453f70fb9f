// The BIOS video services on the screen, as programs call them: modes, fonts, pages, the
// cursor, scrolling, cells, teletype and strings. Placing the cursor, writing cells,
// scrolling, choosing a mode or a page takes the screen (at a terminal the full view comes up).
#include <cstring>

#include "kernel/console/console.h"
#include "kernel/console/screen_state.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/bios_data.h"

namespace kernel {
namespace {

// Loading a font also divides this count by the character height; a mono mode takes 350 lines
// instead.
uint16_t scanLines = 400;   // 12h BL=30h: what the next mode set uses

// Two bytes a cell, character then attribute: row 2, column 5 of 80 columns gives (160 + 5) * 2 =
// 330. Null means no such page or a place outside the screen, so callers must test it.
uint8_t* cellOf(uint8_t page, uint8_t row, uint8_t column) {
    uint8_t* cells = pageCells(page);
    if (!cells || row >= textScreen.rows || column >= textScreen.columns) return nullptr;
    return cells + (uint32_t(row) * textScreen.columns + column) * 2;
}

void blankVideoMemory() {
    if (!memory) return;
    // A segment becomes a linear address by a shift of four: B800h gives B8000h.
    uint8_t* video = memory + (uint32_t(videoSegment()) << 4);
    for (uint32_t i = 0; i < VIDEO_BYTES; i += 2) {
        video[i] = ' ';
        video[i + 1] = BLANK_ATTRIBUTE;
    }
}

// After the screen's size changed under them, nothing old is to be reported or kept.
void settleNewLayout() {
    std::memset(rowTouched, 0, sizeof rowTouched);
    // With shownCells equal to the cells, the next comparison finds no changed row, so the resized
    // screen is not reported as new text.
    if (uint8_t* cells = screenCells()) std::memcpy(shownCells, cells, pageBytes());
    screen.row = screen.column = 0;
    screen.cursorOutside = false;
    screenSettle();
}

}  // namespace

// Bit 7 of the request keeps video memory: 83h sets mode 3 without blanking.
void videoSetMode(uint8_t request) {
    uint8_t mode = request & 0x7F;
    // Text written directly has to be dealt with while the old row width still holds, so this
    // comes before the geometry changes.
    screenSync();
    screenTakeOver();
    textScreen.mode = mode;
    textScreen.programGeometry = true;
    bool mono = mode == 7;
    textScreen.characterHeight = mono ? 14 : 16;
    uint16_t lines = mono ? 350 : scanLines;
    uint16_t rows = uint16_t(lines / textScreen.characterHeight);
    // 400 lines of 16 give 25 rows, but 350 would give 21 and 200 only 12; a mode set never goes
    // below 25.
    if (rows < 25 || mode > 7) rows = 25;
    setTextGeometry(mode <= 1 ? 40 : 80, rows);
    if (memory) {
        writeByte(BIOS_DATA_SEGMENT, BIOS_VIDEO_MODE, mode);
        writeByte(BIOS_DATA_SEGMENT, BIOS_ACTIVE_PAGE, 0);
        writeWord(BIOS_DATA_SEGMENT, BIOS_PAGE_OFFSET, 0);
        for (uint8_t page = 0; page < 8; ++page) setBiosCursorOf(page, 0, 0);
        writeWord(BIOS_DATA_SEGMENT, BIOS_CRTC_PORT, mono ? 0x3B4 : 0x3D4);
        writeWord(BIOS_DATA_SEGMENT, BIOS_CHARACTER_HEIGHT, textScreen.characterHeight);
    }
    if (!(request & 0x80)) blankVideoMemory();
    setCursorShape(mono ? 0x0B : 0x06, mono ? 0x0C : 0x07);
    settleNewLayout();
}

void videoSetFont(uint8_t characterHeight) {
    screenSync();
    screenTakeOver();
    uint16_t oldRows = textScreen.rows;
    textScreen.characterHeight = characterHeight;
    textScreen.programGeometry = true;
    uint16_t lines = textScreen.mode == 7 ? 350 : scanLines;
    setTextGeometry(textScreen.columns, uint16_t(lines / characterHeight));
    if (memory) writeWord(BIOS_DATA_SEGMENT, BIOS_CHARACTER_HEIGHT, characterHeight);
    // These rows were beyond the old screen and may hold anything, so they are blanked: from 16 to
    // 8 lines a character at 400 scan lines, rows 25 to 49.
    if (textScreen.rows > oldRows)
        fillCells(screenCells(), oldRows, 0, uint16_t(textScreen.rows - 1),
                  uint16_t(textScreen.columns - 1), ' ', BLANK_ATTRIBUTE);
    uint8_t start = uint8_t(characterHeight - 2), end = uint8_t(characterHeight - 1);
    setCursorShape(start, end);
    pullCursor();
    // settleNewLayout homes the cursor, but a font change keeps it, so the place is saved here and
    // limited to the new last row: row 40 becomes 24 on 25 rows.
    uint16_t row = screen.row, column = screen.column;
    settleNewLayout();
    screen.row = row < textScreen.rows ? row : uint16_t(textScreen.rows - 1);
    screen.column = column;
    pushCursor();
}

void videoSelectScanLines(uint8_t choice) {
    // Choices 0, 1 and 2; others change nothing. The screen stays as it is until a mode or font is
    // set.
    static constexpr uint16_t LINES[3] = {200, 350, 400};
    if (choice < 3) scanLines = LINES[choice];
}

void videoSelectPage(uint8_t page) {
    page &= 7;
    screenSync();
    screenTakeOver();
    if (memory) {
        writeByte(BIOS_DATA_SEGMENT, BIOS_ACTIVE_PAGE, page);
        // The page's start is its number times the page size: page 2 of 1000h bytes starts at
        // 2000h.
        writeWord(BIOS_DATA_SEGMENT, BIOS_PAGE_OFFSET,
                  uint16_t(page * readWord(BIOS_DATA_SEGMENT, BIOS_PAGE_SIZE)));
    }
    pullCursor();
    screenSettle();
}

void videoSetCursor(uint8_t page, uint8_t row, uint8_t column) {
    // A page that is not shown only has its cursor recorded; the screen is neither taken nor
    // redrawn.
    if ((page & 7) != activePage()) {
        setBiosCursorOf(page, row, column);
        return;
    }
    // Placing the cursor is no moment to report rows written directly when captured: a status
    // line rewritten in place would come out once per update.
    if (screen.view != ScreenView::Captured) screenSync();
    else pullCursor();
    bool inside = row < textScreen.rows && column < textScreen.columns;
    // Setting the cursor where it already is does not take the screen.
    if (row != screen.row || column != screen.column || !inside) screenTakeOver();
    setBiosCursorOf(page, row, column);
    // A place outside, such as row 25 of 25, still goes into the BIOS data, but screen.row and
    // screen.column keep their last valid values, since they index cells.
    screen.cursorOutside = !inside;
    if (inside) {
        screen.row = row;
        screen.column = column;
    }
    screen.afterCarriageReturn = false;
    screen.capturePlaced = true;
    if (screen.view == ScreenView::Full) screenSettle();
    else if (inside) pushCursor();
}

void videoGetCursor(uint8_t page, uint8_t& row, uint8_t& column) {
    if ((page & 7) == activePage()) pullCursor();
    biosCursorOf(page, row, column);
}

void videoScroll(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                 uint8_t bottom, uint8_t right) {
    screenSync();
    screenTakeOver();
    scrollActive(up, lines, attribute, top, left, bottom, right);
    screenSettle();
}

uint16_t videoReadCell(uint8_t page) {
    uint8_t row, column;
    videoGetCursor(page, row, column);
    const uint8_t* cell = cellOf(page, row, column);
    // Attribute in the high byte, character in the low: 'A' in 1Eh reads as 1E41h. Without a cell
    // the answer is a blank in attribute 07h.
    return cell ? uint16_t(cell[1] << 8 | cell[0]) : 0x0720;
}

void videoWriteCells(uint8_t page, uint8_t ch, uint8_t attribute, uint16_t count,
                     bool withAttribute) {
    bool active = (page & 7) == activePage();
    if (active) {
        screenSync();
        if (screen.view == ScreenView::Lines) screenTakeOver();
    }
    uint8_t row, column;
    biosCursorOf(page, row, column);
    uint8_t* cell = cellOf(page, row, column);
    if (!cell) return;
    // The cells go on past the row's end, to the page's end at most.
    uint32_t room = (uint32_t(textScreen.rows - row) * textScreen.columns - column);
    if (count > room) count = uint16_t(room);
    for (uint16_t i = 0; i < count; ++i) {
        cell[i * 2] = ch;
        if (withAttribute) cell[i * 2 + 1] = attribute;
    }
    if (!active) return;
    // Blanks and zeros are not sent as text, so clearing an area adds nothing to captured output.
    if (screen.view == ScreenView::Captured && ch != ' ' && ch != 0) {
        // Captured text stops at the row's end even when the cells run on: 20 from column 70 send
        // 10.
        uint16_t inRow = uint16_t(textScreen.columns - column);
        captureCellText(cell, count < inRow ? count : inRow);
    }
    screenSettle();
}

void videoTeletype(uint8_t ch) { screenWriteChar(ch); }

// Bit 0 of how leaves the cursor after the string; bit 1 means text holds character and attribute
// pairs. count is in characters, so pairs take twice as many bytes.
void videoWriteString(uint8_t how, uint8_t page, uint8_t attribute, uint8_t row, uint8_t column,
                      const uint8_t* text, uint16_t count) {
    bool withAttributes = how & 2;
    if ((page & 7) != activePage()) {
        for (uint16_t i = 0; i < count; ++i, ++column) {
            uint8_t* cell = cellOf(page, row, column);
            // On a hidden page the string stops at the row's end, and control codes are stored as
            // plain cells.
            if (!cell) break;
            cell[0] = text[withAttributes ? i * 2 : i];
            cell[1] = withAttributes ? text[i * 2 + 1] : attribute;
        }
        return;
    }
    screenSync();
    screenTakeOver();
    uint16_t savedRow = screen.row, savedColumn = screen.column;
    // A start outside the screen is ignored and the string begins at the current cursor.
    if (row < textScreen.rows && column < textScreen.columns) {
        screen.row = row;
        screen.column = column;
    }
    uint8_t* cells = screenCells();
    for (uint16_t i = 0; i < count && cells; ++i) {
        uint8_t ch = text[withAttributes ? i * 2 : i];
        // Found anew for each character, because teletypeCell can move the cursor.
        uint8_t* cell = cells + (uint32_t(screen.row) * textScreen.columns + screen.column) * 2;
        bool control = ch == '\a' || ch == '\b' || ch == '\n' || ch == '\r';
        if (!control) {
            cell[1] = withAttributes ? text[i * 2 + 1] : attribute;
            cell[0] = ch;
            // Must precede teletypeCell: captureCellText places the text by screen.row and
            // screen.column.
            if (screen.view == ScreenView::Captured) captureCellText(cell, 1);
        }
        teletypeCell(ch);
    }
    if (!(how & 1)) {
        screen.row = savedRow;
        screen.column = savedColumn;
    }
    screenSettle();
}

}  // namespace kernel

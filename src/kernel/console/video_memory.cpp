// The text screen's cells in DOS memory: page addresses, the size with the BIOS data area in
// step, filling and scrolling windows of cells, the cursors of the pages.
#include <algorithm>
#include <cstring>

#include "kernel/console/video.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/bios_data.h"

namespace kernel {

TextScreen textScreen;

uint16_t videoSegment() { return textScreen.mode == 7 ? 0xB000 : 0xB800; }

uint8_t activePage() {
    return memory ? uint8_t(readByte(BIOS_DATA_SEGMENT, BIOS_ACTIVE_PAGE) & 7) : 0;
}

uint32_t pageBytes() { return uint32_t(textScreen.columns) * textScreen.rows * 2; }

namespace {

uint8_t* storedPageCells(uint8_t page) {
    if (!memory) return nullptr;
    uint32_t size = readWord(BIOS_DATA_SEGMENT, BIOS_PAGE_SIZE);
    uint32_t offset = uint32_t(page & 7) * size;
    if (offset + pageBytes() > VIDEO_BYTES) offset = 0;
    return memory + (uint32_t(videoSegment()) << 4) + offset;
}

}  // namespace

uint8_t* pageCells(uint8_t page) {
    if (textScreen.turnedRows != 0) settlePageTurn();
    return storedPageCells(page);
}

uint8_t* turnedRowCells(uint16_t row) {
    uint8_t* cells = storedPageCells(activePage());
    if (!cells) return nullptr;
    uint32_t stored = uint32_t(row) + textScreen.turnedRows;
    if (stored >= textScreen.rows) stored -= textScreen.rows;
    return cells + stored * textScreen.columns * 2;
}

void turnActivePage(uint8_t attribute) {
    uint8_t* cells = storedPageCells(activePage());
    if (!cells) return;
    textScreen.turnedRows = uint16_t((textScreen.turnedRows + 1u) % textScreen.rows);
    uint8_t* bottom = turnedRowCells(uint16_t(textScreen.rows - 1));
    const uint8_t blank[2] = {' ', attribute};
    for (uint32_t c = 0, columns = textScreen.columns; c < columns; ++c)
        std::memcpy(bottom + c * 2, blank, 2);
}

void settlePageTurn() {
    uint16_t turned = textScreen.turnedRows;
    textScreen.turnedRows = 0;
    uint8_t* cells = storedPageCells(activePage());
    if (!cells || turned == 0) return;
    size_t width = size_t(textScreen.columns) * 2;
    std::rotate(cells, cells + turned * width, cells + textScreen.rows * width);
}

void setTextGeometry(uint16_t columns, uint16_t rows) {
    if (textScreen.turnedRows != 0) settlePageTurn();
    if (columns < 1) columns = 1;
    if (columns > 255) columns = 255;
    if (rows < 1) rows = 1;
    if (uint32_t(columns) * rows * 2 > VIDEO_BYTES) rows = uint16_t(VIDEO_BYTES / (columns * 2u));
    if (rows > 255) rows = 255;
    textScreen.columns = columns;
    textScreen.rows = rows;
    if (memory) setBiosScreenSize(columns, rows);
}

void fillCells(uint8_t* cells, uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
               uint8_t ch, uint8_t attribute) {
    if (!cells) return;
    for (uint16_t r = top; r <= bottom && r < textScreen.rows; ++r) {
        uint8_t* cell = cells + (uint32_t(r) * textScreen.columns + left) * 2;
        for (uint16_t c = left; c <= right && c < textScreen.columns; ++c) {
            *cell++ = ch;
            *cell++ = attribute;
        }
    }
}

void scrollCells(uint8_t* cells, bool up, uint16_t lines, uint8_t attribute, uint16_t top,
                 uint16_t left, uint16_t bottom, uint16_t right) {
    if (!cells) return;
    if (bottom >= textScreen.rows) bottom = uint16_t(textScreen.rows - 1);
    if (right >= textScreen.columns) right = uint16_t(textScreen.columns - 1);
    if (top > bottom || left > right) return;
    uint16_t height = uint16_t(bottom - top + 1);
    if (lines == 0 || lines >= height) {
        fillCells(cells, top, left, bottom, right, ' ', attribute);
        return;
    }
    size_t width = size_t(right - left + 1) * 2;
    auto row = [&](uint16_t r) { return cells + (uint32_t(r) * textScreen.columns + left) * 2; };
    if (left == 0 && right + 1u == textScreen.columns) {
        // Whole rows lie end to end: one move (teletype output scrolls like this every line).
        size_t kept = size_t(height - lines) * width;
        if (up) {
            std::memmove(row(top), row(uint16_t(top + lines)), kept);
            fillCells(cells, uint16_t(bottom - lines + 1), left, bottom, right, ' ', attribute);
        } else {
            std::memmove(row(uint16_t(top + lines)), row(top), kept);
            fillCells(cells, top, left, uint16_t(top + lines - 1), right, ' ', attribute);
        }
        return;
    }
    if (up) {
        for (uint16_t r = top; r + lines <= bottom; ++r)
            std::memmove(row(r), row(uint16_t(r + lines)), width);
        fillCells(cells, uint16_t(bottom - lines + 1), left, bottom, right, ' ', attribute);
    } else {
        for (uint16_t r = bottom; r >= top + lines; --r)
            std::memmove(row(r), row(uint16_t(r - lines)), width);
        fillCells(cells, top, left, uint16_t(top + lines - 1), right, ' ', attribute);
    }
}

void biosCursorOf(uint8_t page, uint8_t& row, uint8_t& column) {
    uint16_t at = uint16_t(BIOS_CURSOR_POSITIONS + (page & 7) * 2);
    uint16_t word = memory ? readWord(BIOS_DATA_SEGMENT, at) : 0;
    row = uint8_t(word >> 8);
    column = uint8_t(word);
}

void setBiosCursorOf(uint8_t page, uint8_t row, uint8_t column) {
    if (memory)
        writeWord(BIOS_DATA_SEGMENT, uint16_t(BIOS_CURSOR_POSITIONS + (page & 7) * 2),
                  uint16_t(row << 8 | column));
}

}  // namespace kernel

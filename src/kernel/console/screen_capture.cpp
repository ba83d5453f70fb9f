// Captured output (no terminal): text a program put into video memory reaches the output as
// the rows it changed, each once, when the screen is next used otherwise; BIOS character
// writes go out as text at their place on the line being written.
#include <cstring>

#include "kernel/console/screen_state.h"

namespace kernel {
namespace {

// Control codes in a cell are pictures on the screen; as text they would act on the output.
uint8_t textOf(uint8_t ch) {
    switch (ch) {
    case 0x00: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0D: case 0x1A: case 0x1B:
        return ' ';
    default:
        return ch;
    }
}

}  // namespace

void putRowText(HostOutput& out, const uint8_t* row, uint16_t count, bool utf8) {
    while (count > 0 && textOf(row[(count - 1) * 2]) == ' ') --count;
    for (uint16_t c = 0; c < count; ++c) {
        if (utf8) hostPutUtf8(out, glyphOf(row[c * 2]));
        else hostPutText(out, textOf(row[c * 2]));
    }
}

void writeChangedRows(int fd, uint8_t* shown) {
    uint8_t* cells = screenCells();
    if (!cells) return;
    HostOutput out;
    out.fd = fd;
    size_t width = size_t(textScreen.columns) * 2;
    bool first = true;
    for (uint16_t r = 0; r < textScreen.rows; ++r) {
        uint8_t* row = cells + r * width;
        if (std::memcmp(row, shown + r * width, width) == 0) continue;
        // Only what changed in characters is news; a change of colour alone is not shown.
        bool text = false;
        for (size_t c = 0; c < width && !text; c += 2) text = row[c] != shown[r * width + c];
        std::memcpy(shown + r * width, row, width);
        if (!text) continue;
        if (first && screen.captureColumn != 0) hostPut(out, "\r\n", 2);
        first = false;
        putRowText(out, row, textScreen.columns);
        hostPut(out, "\r\n", 2);
    }
    hostFlush(out);
}

void captureMoveToCursor(HostOutput& out) {
    if (screen.row != screen.captureRow || screen.column < screen.captureColumn) {
        if (screen.captureColumn != 0) hostPut(out, "\r\n", 2);
        screen.captureColumn = 0;
    }
    while (screen.captureColumn < screen.column) {
        hostPutByte(out, ' ');
        ++screen.captureColumn;
    }
}

void captureCellText(const uint8_t* cells, uint16_t count) {
    HostOutput out;
    out.fd = screen.fd;
    captureMoveToCursor(out);
    for (uint16_t i = 0; i < count; ++i) hostPutText(out, textOf(cells[i * 2]));
    hostFlush(out);
    screen.captureRow = screen.row;
    screen.captureColumn = uint16_t(screen.column + count);
}

}  // namespace kernel

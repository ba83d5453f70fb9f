// The BIOS data area as a colour text-mode PC leaves it after its start: what programs read
// from 40h directly. The console keeps the screen fields current, the clock the ticks.
#include "kernel/memory/bios_data.h"

#include "kernel/memory/address_space.h"

namespace kernel {

void setBiosScreenSize(uint16_t columns, uint16_t rows) {
    if (columns == 0 || rows == 0) return;
    writeWord(BIOS_DATA_SEGMENT, BIOS_SCREEN_COLUMNS, columns);
    writeByte(BIOS_DATA_SEGMENT, BIOS_SCREEN_ROWS_MINUS_ONE, uint8_t(rows - 1));
    // A page is rounded up to whole kilobytes (80x25 gives 4096).
    uint32_t page = (uint32_t(columns) * rows * 2 + 1023) & ~1023u;
    writeWord(BIOS_DATA_SEGMENT, BIOS_PAGE_SIZE, uint16_t(page > 0xFFFF ? 0xFFFF : page));
}

void setBiosCursor(uint8_t row, uint8_t column) {
    writeWord(BIOS_DATA_SEGMENT, BIOS_CURSOR_POSITIONS, uint16_t(row << 8 | column));
}

void initialiseBiosData() {
    std::memset(hostAddress(BIOS_DATA_SEGMENT, 0), 0, 256);
    // Equipment: a maths coprocessor, 80-column colour display, no floppies.
    writeWord(BIOS_DATA_SEGMENT, BIOS_EQUIPMENT, 0x0022);
    writeWord(BIOS_DATA_SEGMENT, BIOS_MEMORY_SIZE, 640);
    writeWord(BIOS_DATA_SEGMENT, BIOS_KEYBOARD_HEAD, BIOS_KEYBOARD_BUFFER);
    writeWord(BIOS_DATA_SEGMENT, BIOS_KEYBOARD_TAIL, BIOS_KEYBOARD_BUFFER);
    writeWord(BIOS_DATA_SEGMENT, BIOS_KEYBOARD_START, BIOS_KEYBOARD_BUFFER);
    writeWord(BIOS_DATA_SEGMENT, BIOS_KEYBOARD_END, BIOS_KEYBOARD_BUFFER + 32);
    writeByte(BIOS_DATA_SEGMENT, BIOS_VIDEO_MODE, 3);
    setBiosScreenSize(80, 25);
    writeWord(BIOS_DATA_SEGMENT, BIOS_PAGE_OFFSET, 0);
    writeWord(BIOS_DATA_SEGMENT, BIOS_CURSOR_SHAPE, 0x0607);
    writeByte(BIOS_DATA_SEGMENT, BIOS_ACTIVE_PAGE, 0);
    writeWord(BIOS_DATA_SEGMENT, BIOS_CRTC_PORT, 0x03D4);
    writeWord(BIOS_DATA_SEGMENT, BIOS_CHARACTER_HEIGHT, 16);
}

}  // namespace kernel

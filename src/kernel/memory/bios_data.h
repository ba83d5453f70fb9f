// The BIOS data area at 0040h: the fields DOS programs and the shell read directly (screen
// size, video mode, cursor, timer ticks, keyboard buffer pointers).
#pragma once

#include <cstdint>

namespace kernel {

constexpr uint16_t BIOS_DATA_SEGMENT = 0x0040;

constexpr uint16_t BIOS_EQUIPMENT = 0x10;          // word, what INT 11h answers
constexpr uint16_t BIOS_MEMORY_SIZE = 0x13;        // word, KB, what INT 12h answers
constexpr uint16_t BIOS_KEYBOARD_FLAGS = 0x17;     // byte, shift states
constexpr uint16_t BIOS_KEYBOARD_HEAD = 0x1A;      // word
constexpr uint16_t BIOS_KEYBOARD_TAIL = 0x1C;      // word
constexpr uint16_t BIOS_KEYBOARD_BUFFER = 0x1E;    // 16 words
constexpr uint16_t BIOS_VIDEO_MODE = 0x49;         // byte
constexpr uint16_t BIOS_SCREEN_COLUMNS = 0x4A;     // word
constexpr uint16_t BIOS_PAGE_SIZE = 0x4C;          // word, bytes of one screen page
constexpr uint16_t BIOS_PAGE_OFFSET = 0x4E;        // word
constexpr uint16_t BIOS_CURSOR_POSITIONS = 0x50;   // 8 words, column low, row high
constexpr uint16_t BIOS_CURSOR_SHAPE = 0x60;       // word, end line low, start line high
constexpr uint16_t BIOS_ACTIVE_PAGE = 0x62;        // byte
constexpr uint16_t BIOS_CRTC_PORT = 0x63;          // word
constexpr uint16_t BIOS_TIMER_TICKS = 0x6C;        // dword, ticks since midnight
constexpr uint16_t BIOS_TIMER_OVERFLOW = 0x70;     // byte, midnight passed since last read
constexpr uint16_t BIOS_BREAK_FLAG = 0x71;         // byte, bit 7: Ctrl-Break pressed
constexpr uint16_t BIOS_KEYBOARD_START = 0x80;     // word
constexpr uint16_t BIOS_KEYBOARD_END = 0x82;       // word
constexpr uint16_t BIOS_SCREEN_ROWS_MINUS_ONE = 0x84;   // byte
constexpr uint16_t BIOS_CHARACTER_HEIGHT = 0x85;   // word, scan lines

constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

// Records the screen size (columns at 40h:4Ah, rows - 1 at 40h:84h, and the page size).
void setBiosScreenSize(uint16_t columns, uint16_t rows);
// Records the cursor of page 0.
void setBiosCursor(uint8_t row, uint8_t column);

// Boot: an 80x25 colour text screen, 640 KB, an empty keyboard buffer, ticks 0.
void initialiseBiosData();

}  // namespace kernel

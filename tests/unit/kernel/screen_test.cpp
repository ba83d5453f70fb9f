// The text screen in DOS memory as programs use it through the BIOS and the ports: modes and
// fonts with the BIOS data area in step, cells written and read back, windows scrolled, the
// CRTC cursor registers and the retrace bit. Host standard output is a file here (no terminal).
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "kernel/console/console.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/bios_data.h"
#include "machine_fixture.h"

using namespace kernel;

namespace {

struct ScreenTest : KernelMachineTest {
    int savedOutput = -1;

    void SetUp() override {
        makeFolders();
        savedOutput = dup(1);
        redirectIntoFile(1, root + "/stdout");
        boot();
    }
    void TearDown() override {
        dup2(savedOutput, 1);
        close(savedOutput);
        KernelMachineTest::TearDown();
    }
    static uint16_t cell(uint16_t segment, unsigned row, unsigned column) {
        return readWord(segment, uint16_t((row * 80 + column) * 2));
    }
    static uint8_t bios(uint16_t offset) { return readByte(BIOS_DATA_SEGMENT, offset); }
};

TEST_F(ScreenTest, ModesAndFontsKeepTheBiosDataAreaInStep) {
    struct Case {
        uint8_t scanLineChoice, mode, fontHeight;   // fontHeight 0: none loaded
        uint8_t rowsMinusOne, characterHeight;
        uint16_t crtcPort;
    };
    const Case CASES[] = {
        {2, 3, 0, 24, 16, 0x3D4},    // 80x25
        {2, 3, 8, 49, 8, 0x3D4},     // 8x8 font on 400 lines: 80x50
        {1, 3, 8, 42, 8, 0x3D4},     // 350 lines: 80x43
        {2, 3, 14, 27, 14, 0x3D4},   // 8x14 on 400 lines: 28 rows
        {2, 7, 0, 24, 14, 0x3B4},    // monochrome
    };
    for (const Case& c : CASES) {
        videoSelectScanLines(c.scanLineChoice);
        videoSetMode(c.mode);
        if (c.fontHeight) videoSetFont(c.fontHeight);
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " font " << int(c.fontHeight));
        EXPECT_EQ(bios(BIOS_VIDEO_MODE), c.mode);
        EXPECT_EQ(readWord(BIOS_DATA_SEGMENT, BIOS_SCREEN_COLUMNS), 80);
        EXPECT_EQ(bios(BIOS_SCREEN_ROWS_MINUS_ONE), c.rowsMinusOne);
        EXPECT_EQ(bios(BIOS_CHARACTER_HEIGHT), c.characterHeight);
        EXPECT_EQ(readWord(BIOS_DATA_SEGMENT, BIOS_CRTC_PORT), c.crtcPort);
        EXPECT_EQ(screenRows(), c.rowsMinusOne + 1u);
    }
    // Mode 7's cells are at B000h.
    videoSetCursor(0, 1, 2);
    videoWriteCells(0, 'M', 0x70, 1, true);
    EXPECT_EQ(cell(0xB000, 1, 2), 0x704D);
}

TEST_F(ScreenTest, CellsWrittenAtTheCursorAreReadBack) {
    videoSetMode(3);
    videoSetCursor(0, 3, 78);
    videoWriteCells(0, 'A', 0x1E, 3, true);   // goes on into the next row
    EXPECT_EQ(cell(0xB800, 3, 78), 0x1E41);
    EXPECT_EQ(cell(0xB800, 4, 0), 0x1E41);
    EXPECT_EQ(videoReadCell(0), 0x1E41);
    uint8_t row, column;
    videoGetCursor(0, row, column);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(column, 78);
    videoWriteCells(0, 'b', 0x00, 1, false);  // 0Ah keeps the attribute
    EXPECT_EQ(videoReadCell(0), 0x1E62);

    // 13h with attributes in the string and the cursor moved past it.
    const uint8_t text[] = {'x', 0x4F, 'y', 0x2A};
    videoWriteString(3, 0, 0, 10, 20, text, 2);
    EXPECT_EQ(cell(0xB800, 10, 20), 0x4F78);
    EXPECT_EQ(cell(0xB800, 10, 21), 0x2A79);
    videoGetCursor(0, row, column);
    EXPECT_EQ(row, 10);
    EXPECT_EQ(column, 22);
    // Teletype output keeps a cell's colour.
    screenWriteChar('z');
    EXPECT_EQ(cell(0xB800, 10, 22), 0x077A);
    // A page of its own keeps its own cursor and cells.
    videoSetCursor(1, 0, 0);
    videoWriteCells(1, 'P', 0x07, 1, true);
    EXPECT_EQ(readWord(0xB800, 0x1000), 0x0750);
    EXPECT_EQ(cell(0xB800, 0, 0), 0x0720);
}

TEST_F(ScreenTest, WindowsScrollWithTheirAttribute) {
    struct Case {
        bool up;
        uint8_t lines;
        char rows[5];   // what rows 0-3 of the window hold after, '.' a blank of the attribute
    };
    const Case CASES[] = {
        {true, 1, "bcd."},
        {true, 2, "cd.."},
        {false, 1, ".abc"},
        {true, 0, "...."},    // 0 blanks the window
        {false, 9, "...."},   // more than it holds as well
    };
    for (const Case& c : CASES) {
        videoSetMode(3);
        for (uint8_t r = 0; r < 4; ++r) {
            videoSetCursor(0, uint8_t(5 + r), 10);
            videoWriteCells(0, uint8_t('a' + r), 0x07, 5, true);
        }
        videoScroll(c.up, c.lines, 0x1F, 5, 10, 8, 12);   // columns 10-12 of the 5 written
        for (unsigned r = 0; r < 4; ++r) {
            uint16_t expected = c.rows[r] == '.' ? 0x1F20 : uint16_t(0x0700 | c.rows[r]);
            EXPECT_EQ(cell(0xB800, 5 + r, 10), expected) << "row " << r << " up " << c.up;
            EXPECT_EQ(cell(0xB800, 5 + r, 13), 0x0700 | ('a' + r)) << "outside the window";
        }
    }
}

TEST_F(ScreenTest, CrtcRegistersPlaceTheCursorAndRetraceToggles) {
    videoSetMode(3);
    videoPortOut(0x3D4, 0x0E);
    videoPortOut(0x3D5, 0x01);
    videoPortOut(0x3D4, 0x0F);
    videoPortOut(0x3D5, 0x41);   // 0141h = row 4, column 1
    uint8_t row, column;
    getCursorPosition(row, column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 1);
    uint8_t value = 0;
    ASSERT_TRUE(videoPortIn(0x3D5, value));
    EXPECT_EQ(value, 0x41);
    setCursorPosition(2, 3);
    videoPortOut(0x3D4, 0x0E);
    ASSERT_TRUE(videoPortIn(0x3D5, value));
    EXPECT_EQ(value, 0x00);   // 2 * 80 + 3 = 00A3h
    uint8_t first = 0, second = 0;
    ASSERT_TRUE(videoPortIn(0x3DA, first));
    ASSERT_TRUE(videoPortIn(0x3DA, second));
    EXPECT_NE(first & 0x08, second & 0x08);
    EXPECT_FALSE(videoPortIn(0x61, value));
}

}  // namespace

// The keyboard and the screen model: terminal sequences to BIOS keys, keys from a file or
// pipe (line ends, end of input reported again and again), Ctrl-C from a host SIGINT, the
// DOS character reads over standard input, and the cursor model of output that is no terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <string_view>

#include "kernel/console/console.h"
#include "kernel/console/terminal.h"
#include "kernel/country/country.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "machine_fixture.h"

using namespace kernel;

namespace {

// ---- terminal sequences ----------------------------------------------------------------

struct SequenceCase {
    std::string_view bytes;
    uint16_t key;        // BIOS key: scan << 8 | character
    uint32_t used;
};

constexpr SequenceCase SEQUENCES[] = {
    // cursor and editing keys, xterm / VT220 / tmux forms
    {"\x1b[A", 0x4800, 3}, {"\x1b[B", 0x5000, 3}, {"\x1b[C", 0x4D00, 3},
    {"\x1b[D", 0x4B00, 3}, {"\x1bOA", 0x4800, 3}, {"\x1b[H", 0x4700, 3},
    {"\x1b[F", 0x4F00, 3}, {"\x1bOH", 0x4700, 3}, {"\x1b[1~", 0x4700, 4},
    {"\x1b[4~", 0x4F00, 4}, {"\x1b[7~", 0x4700, 4}, {"\x1b[8~", 0x4F00, 4},
    {"\x1b[2~", 0x5200, 4}, {"\x1b[3~", 0x5300, 4}, {"\x1b[5~", 0x4900, 4},
    {"\x1b[6~", 0x5100, 4},
    // function keys: SS3 for F1-F4, CSI n ~ for the rest, the linux console's CSI [ A-E
    {"\x1bOP", 0x3B00, 3}, {"\x1bOS", 0x3E00, 3}, {"\x1b[11~", 0x3B00, 5},
    {"\x1b[15~", 0x3F00, 5}, {"\x1b[17~", 0x4000, 5}, {"\x1b[21~", 0x4400, 5},
    {"\x1b[23~", 0x8500, 5}, {"\x1b[24~", 0x8600, 5}, {"\x1b[[A", 0x3B00, 4},
    {"\x1b[[E", 0x3F00, 4},
    // xterm modifiers: 2 Shift, 3 Alt, 5 Ctrl
    {"\x1b[1;5D", 0x7300, 6}, {"\x1b[1;5C", 0x7400, 6}, {"\x1b[1;5H", 0x7700, 6},
    {"\x1b[1;5F", 0x7500, 6}, {"\x1b[5;5~", 0x8400, 6}, {"\x1b[6;5~", 0x7600, 6},
    {"\x1b[1;3A", 0x9800, 6}, {"\x1b[1;2P", 0x5400, 6}, {"\x1b[15;5~", 0x6200, 7},
    {"\x1b[24;2~", 0x8800, 7}, {"\x1b[3;5~", 0x9300, 6}, {"\x1b[Z", 0x0F00, 3},
    // Alt with a letter or digit, ordinary keys with their scan codes
    {"\x1bx", 0x2D00, 2}, {"\x1b" "1", 0x7800, 2}, {"a", 0x1E61, 1}, {"A", 0x1E41, 1},
    {"\r", 0x1C0D, 1}, {"\x7f", 0x0E08, 1}, {"\b", 0x0E08, 1}, {"\t", 0x0F09, 1},
    {"\x03", 0x2E03, 1}, {" ", 0x3920, 1}, {"\x1b\x1b[A", 0x011B, 1},
    // unknown sequences are swallowed whole
    {"\x1b[99~", 0, 5}, {"\x1b[200~x", 0, 6},
};

TEST(TerminalKeys, SequencesBecomeBiosKeys) {
    for (const SequenceCase& c : SEQUENCES) {
        uint16_t key = 0xFFFF;
        auto bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        uint32_t used = decodeTerminalKey({bytes, c.bytes.size()}, false, key);
        EXPECT_EQ(key, c.key) << "sequence ESC" << c.bytes.substr(1);
        EXPECT_EQ(used, c.used) << "sequence ESC" << c.bytes.substr(1);
    }
}

TEST(TerminalKeys, UnfinishedSequencesWaitUnlessFinal) {
    constexpr std::string_view PREFIXES[] = {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[[",
                                             "\xc3", "\xe2\x95"};
    for (std::string_view prefix : PREFIXES) {
        uint16_t key = 0xFFFF;
        auto bytes = reinterpret_cast<const uint8_t*>(prefix.data());
        EXPECT_EQ(decodeTerminalKey({bytes, prefix.size()}, false, key), 0u) << prefix.size();
    }
    // After the wait, a lone Esc is the Esc key; ESC [ alone is Alt-[.
    uint16_t key = 0;
    const uint8_t esc[] = {0x1B};
    EXPECT_EQ(decodeTerminalKey(esc, true, key), 1u);
    EXPECT_EQ(key, 0x011B);
    const uint8_t escBracket[] = {0x1B, '['};
    EXPECT_EQ(decodeTerminalKey(escBracket, true, key), 2u);
    EXPECT_EQ(key, 0x1A00);
}

TEST(TerminalKeys, Utf8BecomesTheActiveCodePage) {
    ASSERT_TRUE(initialiseCountry(1, 437));
    struct Utf8Case {
        std::string_view bytes;
        uint16_t key;
    };
    constexpr Utf8Case CASES[] = {
        {"\xc3\xa9", 0x82},        // é
        {"\xe2\x95\x94", 0xC9},    // ╔
        {"\xc3\x9f", 0xE1},        // ß
        {"\xe2\x82\xac", 0},       // € is not in 437: no key, but consumed
        {"\xf0\x9f\x98\x80", 0},   // nor is an emoji
    };
    for (const Utf8Case& c : CASES) {
        uint16_t key = 0xFFFF;
        auto bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(decodeTerminalKey({bytes, c.bytes.size()}, false, key), c.bytes.size());
        EXPECT_EQ(key, c.key) << c.bytes;
    }
    ASSERT_TRUE(initialiseCountry(1, 850));
    uint16_t key = 0;
    const uint8_t eAcute[] = {0xC3, 0xA9};
    decodeTerminalKey(eAcute, false, key);
    EXPECT_EQ(key, 0x82);
    const uint8_t iGrave[] = {0xC3, 0x8D};   // Í: D6h in 850, absent from 437
    decodeTerminalKey(iGrave, false, key);
    EXPECT_EQ(key, 0xD6);
}

// ---- keys from a file or pipe ----------------------------------------------------------

// Boots a machine whose host standard input is `input` (through a pipe, written and closed
// first) and whose host standard output (the screen) is a file that can be read back.
struct ConsoleTest : KernelMachineTest {
    int savedInput = -1, savedOutput = -1;
    std::string screenPath;

    void SetUp() override {
        makeFolders();
        savedInput = dup(0);
        savedOutput = dup(1);
        screenPath = root + "/stdout";
    }
    void TearDown() override {
        dup2(savedInput, 0);
        dup2(savedOutput, 1);
        close(savedInput);
        close(savedOutput);
        KernelMachineTest::TearDown();
    }
    void boot(std::string_view input) {
        ASSERT_NO_FATAL_FAILURE(pipeIntoStandardInput(input));
        redirectIntoFile(1, screenPath);
        ASSERT_NO_FATAL_FAILURE(KernelMachineTest::boot());
    }
    std::string screenBytes() {
        std::string text;
        int fd = open(screenPath.c_str(), O_RDONLY);
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
        close(fd);
        return text;
    }
};

TEST_F(ConsoleTest, LineEndsAreOneEnterAndTheEndIsReportedAgain) {
    boot("a\r\nb\nc");
    const uint16_t expected[] = {0x1E61, 0x1C0D, 0x3062, 0x1C0D, 0x2E63};
    for (uint16_t key : expected) {
        EXPECT_FALSE(keyboardInputEnded());
        EXPECT_EQ(readKeyboard(), key);
    }
    for (int again = 0; again < 3; ++again) {
        uint16_t key = 0xFFFF;
        EXPECT_EQ(readKeyboard(), 0);
        EXPECT_TRUE(keyboardInputEnded());
        EXPECT_FALSE(peekKeyboard(key));
    }
}

TEST_F(ConsoleTest, LoneCarriageReturnsAndLineFeedsAreEachOneEnter) {
    boot("\r\r\n\n\rx");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(readKeyboard(), 0x1C0D) << i;
    EXPECT_EQ(readKeyboard(), 0x2D78);
}

TEST_F(ConsoleTest, PeekingLeavesTheKey) {
    boot("q");
    uint16_t key = 0;
    EXPECT_TRUE(peekKeyboard(key));
    EXPECT_EQ(key, 0x1071);
    EXPECT_TRUE(consoleCharReady());
    EXPECT_EQ(readKeyboard(), 0x1071);
    EXPECT_FALSE(consoleCharReady());
}

TEST_F(ConsoleTest, HostInterruptIsACtrlCBeforeWaitingKeys) {
    boot("xy");
    raise(SIGINT);
    EXPECT_TRUE(ctrlBreakPending());
    EXPECT_EQ(readKeyboard(), 0x2E03);
    EXPECT_EQ(readKeyboard(), 0x2D78);
}

TEST_F(ConsoleTest, DosReadsGiveCharactersWithoutEchoOr07h) {
    boot("a\x03" "b");
    EXPECT_EQ(consoleReadChar(false, false), 'a');
    EXPECT_EQ(consoleReadChar(false, false), 3);   // no break check: just the key
    EXPECT_EQ(consoleReadChar(true, false), 'b');
    EXPECT_EQ(consoleReadChar(false, false), 0);
    EXPECT_TRUE(keyboardInputEnded());
}

TEST_F(ConsoleTest, BufferedInputStopsAtEnterAndAtTheEnd) {
    boot("dir\bx /w\nrest");
    uint8_t buffer[2 + 20] = {20};
    consoleReadLine(buffer);
    EXPECT_EQ(buffer[1], 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 2), 7), "dix /w\r");
    consoleReadLine(buffer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 2), buffer[1] + 1), "rest\r");
    consoleReadLine(buffer);
    EXPECT_EQ(buffer[1], 0);
}

TEST_F(ConsoleTest, BufferedInputKeepsRoomForTheCarriageReturn) {
    boot("abcdef\n");
    uint8_t buffer[2 + 4] = {4};
    consoleReadLine(buffer);
    EXPECT_EQ(buffer[1], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 2), 4), "abc\r");
}

TEST_F(ConsoleTest, ConsoleDeviceGivesLinesWithCarriageReturnLineFeed) {
    boot("one\ntwo\r\nend");
    std::string text;
    uint8_t buffer[3];
    uint16_t done = 0;
    while (readHandle(0, buffer, sizeof buffer, done) == DOS_OK && done > 0)
        text.append(reinterpret_cast<char*>(buffer), done);
    EXPECT_EQ(text, "one\r\ntwo\r\nend");
    uint16_t info = 0;
    ASSERT_EQ(getDeviceInformation(0, info), DOS_OK);
    EXPECT_EQ(info & DEVICE_INFO_EOF, 0) << "at the end of input";
}

TEST_F(ConsoleTest, ScreenWithoutTerminalGetsTheExactBytes) {
    boot("");
    ASSERT_FALSE(screenIsTerminal());
    const uint8_t text[] = {'A', 0xC9, 0xCD, '\r', '\n', 0x1B, '[', '2', 'J'};
    screenWrite(text, sizeof text);
    EXPECT_EQ(screenBytes(), std::string(reinterpret_cast<const char*>(text), sizeof text));
}

struct CursorCase {
    std::string output;
    uint8_t row, column;
};

TEST_F(ConsoleTest, CursorModelFollowsWhatIsWritten) {
    boot("");
    ASSERT_EQ(screenColumns(), 80);
    ASSERT_EQ(screenRows(), 25);
    const std::string eighty(80, 'x');
    const CursorCase CASES[] = {
        {"abc", 0, 3},
        {"abc\r", 0, 0},
        {"abc\n", 1, 3},
        {"abc\r\n", 1, 0},
        {"abc\b\b", 0, 1},
        {"\b", 0, 0},
        {"\t", 0, 8},
        {"ab\tc", 0, 9},
        {"\a", 0, 0},
        {eighty, 1, 0},
        {eighty + "y", 1, 1},
        {"\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nz", 24, 1},
    };
    for (const CursorCase& c : CASES) {
        setCursorPosition(0, 0);
        screenWrite(reinterpret_cast<const uint8_t*>(c.output.data()), uint32_t(c.output.size()));
        uint8_t row = 0xFF, column = 0xFF;
        getCursorPosition(row, column);
        EXPECT_EQ(row, c.row) << c.output;
        EXPECT_EQ(column, c.column) << c.output;
    }
}

TEST_F(ConsoleTest, CursorPlacementIsClampedAndKeptInTheBiosDataArea) {
    boot("");
    setCursorPosition(10, 200);
    uint8_t row, column;
    getCursorPosition(row, column);
    EXPECT_EQ(row, 10);
    EXPECT_EQ(column, 79);
    EXPECT_EQ(readWord(0x40, 0x50), (10 << 8) | 79);
    EXPECT_EQ(readWord(0x40, 0x4A), 80);
    EXPECT_EQ(readByte(0x40, 0x84), 24);
    // Without a terminal, placing the cursor and clearing write nothing.
    clearScreen(0x1F);
    getCursorPosition(row, column);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(screenBytes(), "");
}

TEST_F(ConsoleTest, ToneWithoutTerminalIsSilentAndImmediate) {
    boot("");
    soundTone(900, 400, 100);
    EXPECT_EQ(screenBytes(), "");
}

}  // namespace

namespace {

TEST_F(ConsoleTest, KeyboardStateCarriesWhatWasReadAhead) {
    boot("ab\r\ncd");
    EXPECT_EQ(readKeyboard(), 0x1E61);
    KeyboardState before = keyboardState();
    // What a secondary shell would do with the same input: use some keys, then hand back.
    EXPECT_EQ(readKeyboard(), 0x3062);
    EXPECT_EQ(readKeyboard(), 0x1C0D);
    KeyboardState after = keyboardState();
    setKeyboardState(before);
    EXPECT_EQ(readKeyboard(), 0x3062);
    setKeyboardState(after);
    EXPECT_EQ(readKeyboard(), 0x2E63);   // the LF of CR LF stays swallowed
    EXPECT_EQ(readKeyboard(), 0x2064);
    EXPECT_EQ(readKeyboard(), 0);
    EXPECT_TRUE(keyboardInputEnded());
}

}  // namespace

namespace {

TEST_F(ConsoleTest, OnlyCheckedOutputTakesAWaitingCtrlC) {
    boot("\x03" "z");
    consoleWriteChar('.', false);   // 06h: no check
    EXPECT_TRUE(ctrlBreakPending());
    consoleWriteChar('.', true);    // 02h: the Ctrl-C is taken and INT 23h raised
    EXPECT_FALSE(ctrlBreakPending());
    EXPECT_EQ(readKeyboard(), 0x2C7A);
}

TEST_F(ConsoleTest, BreakCheckDuringOtherCallsOnlyWithBreakOn) {
    boot("\x03\x03");
    setBreakChecking(false);
    EXPECT_FALSE(checkCtrlBreak(false));
    EXPECT_TRUE(ctrlBreakPending());
    setBreakChecking(true);
    checkCtrlBreak(false);
    EXPECT_TRUE(ctrlBreakPending());   // the second one
    checkCtrlBreak(false);
    EXPECT_FALSE(ctrlBreakPending());
    setBreakChecking(false);
}

}  // namespace

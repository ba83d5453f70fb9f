// Buffered streams over DOS handles: the text-mode translations in both directions, the end at
// Ctrl-Z, binary mode, formatted output longer than the buffer, and the error flags.
#include <gtest/gtest.h>

#include <string>

#include "dos/library_state.h"
#include "dos/stream.h"
#include "machine_fixture.h"

namespace {

using StreamTest = MachineTest;

std::string readAll(Stream* stream) {
    std::string text;
    for (int ch; (ch = streamGetChar(stream)) >= 0;) text += char(ch);
    return text;
}

TEST_F(StreamTest, TextModeReadsLineEndsAndStopsAtCtrlZ) {
    struct Case {
        const char* name;
        std::string file;
        const char* mode;
        std::string expected;
    };
    const std::string longLine(STREAM_BUFFER_SIZE - 1, 'x');   // CR ends one buffer, LF starts the next
    const Case cases[] = {
        {"CR LF becomes LF", "a\r\nb\r\n", "r", "a\nb\n"},
        {"a lone CR stays", "a\rb\n", "r", "a\rb\n"},
        {"CR at the very end stays", "a\r", "r", "a\r"},
        {"Ctrl-Z ends the text", "ab\x1A" "cd", "r", "ab"},
        {"CR LF across the buffer boundary", longLine + "\r\nz", "r", longLine + "\nz"},
        {"binary passes everything", "a\r\nb\x1A" "c", "rb", "a\r\nb\x1A" "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeHostFile("in.txt", c.file);
        Stream* stream = openStream("C:\\IN.TXT", c.mode);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(readAll(stream), c.expected);
        EXPECT_TRUE(streamAtEnd(stream));
        EXPECT_FALSE(streamFailed(stream));
        EXPECT_EQ(streamGetChar(stream), -1);   // the end stays
        EXPECT_EQ(closeStream(stream), 0);
    }
}

TEST_F(StreamTest, WritingTranslatesLineFeedsInTextModeOnly) {
    struct Case {
        const char* mode;
        std::string expected;
    };
    const Case cases[] = {{"w", "one\r\ntwo 2\r\n"}, {"wb", "one\ntwo 2\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Stream* stream = openStream("C:\\OUT.TXT", c.mode);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(streamPuts("one\n", stream), 4);
        EXPECT_EQ(streamPrintf(stream, "%s %d\n", "two", 2), 6);
        EXPECT_EQ(closeStream(stream), 0);
        EXPECT_EQ(readHostFile("out.txt"), c.expected);
    }
}

TEST_F(StreamTest, AppendAndLongFormattedOutput) {
    writeHostFile("log.txt", "start\r\n");
    Stream* stream = openStream("C:\\LOG.TXT", "a");
    ASSERT_NE(stream, nullptr);
    std::string big(3000, 'q');
    EXPECT_EQ(streamPrintf(stream, "%s!", big.c_str()), 3001);
    closeStream(stream);
    EXPECT_EQ(readHostFile("log.txt"), "start\r\n" + big + "!");
}

TEST_F(StreamTest, LinesUngetAndRead) {
    writeHostFile("lines.txt", "first\r\nsecond line\r\nlast");
    Stream* stream = openStream("C:\\LINES.TXT", "r");
    ASSERT_NE(stream, nullptr);
    char line[8];
    EXPECT_STREQ(streamGetLine(line, sizeof line, stream), "first\n");
    EXPECT_STREQ(streamGetLine(line, sizeof line, stream), "second ");   // cut at the size
    EXPECT_STREQ(streamGetLine(line, sizeof line, stream), "line\n");
    int ch = streamGetChar(stream);
    EXPECT_EQ(ch, 'l');
    EXPECT_EQ(streamUngetChar(ch, stream), 'l');
    char rest[10] = {};
    EXPECT_EQ(streamRead(rest, sizeof rest, stream), 4u);
    EXPECT_STREQ(rest, "last");
    EXPECT_EQ(streamGetLine(line, sizeof line, stream), nullptr);
    closeStream(stream);
}

TEST_F(StreamTest, FailuresSetTheFlagsAndTheLastError) {
    EXPECT_EQ(openStream("C:\\MISSING.TXT", "r"), nullptr);
    EXPECT_EQ(dosLibrary.streamLastError, 2);
    EXPECT_EQ(openStream("C:\\X.TXT", "q"), nullptr);

    writeHostFile("in.txt", "data");
    Stream* reading = openStream("C:\\IN.TXT", "r");
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(streamPutChar('x', reading), -1);
    EXPECT_TRUE(streamFailed(reading));
    streamClearError(reading);
    EXPECT_FALSE(streamFailed(reading));
    closeStream(reading);

    heapReset(256);   // no room for a stream's buffer
    EXPECT_EQ(openStream("C:\\IN.TXT", "r"), nullptr);
    EXPECT_EQ(dosLibrary.streamLastError, 8);
    heapReset(DEFAULT_HEAP_CAPACITY);
}

TEST_F(StreamTest, ReadAndWriteStreamSwitchesDirection) {
    writeHostFile("rw.txt", "abcdef");
    Stream* stream = openStream("C:\\RW.TXT", "r+b");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(streamGetChar(stream), 'a');
    EXPECT_EQ(streamPutChar('X', stream), 'X');   // lands after the byte read, not after the buffer
    closeStream(stream);
    EXPECT_EQ(readHostFile("rw.txt"), "aXcdef");
}

TEST_F(StreamTest, StandardOutputReachesHandleOne) {
    std::string text = captureHandle(1, [] {
        streamPrintf(standardOutput, "%d line\n", 1);
        streamPutChar('z', standardOutput);
    });
    EXPECT_EQ(text, "1 line\r\nz");
}

}  // namespace

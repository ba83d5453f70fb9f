// COPY: what transcripts cannot see: the kept date and time of a single source, large binary
// copies across several buffers, long ASCII lines, running out of DOS memory, a pending
// Ctrl-Break, and that every path gives back its handles, heap and DOS memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_memory.h"
#include "file_commands_fixture.h"
#include "shell/shell_state.h"

namespace {

class Copy : public FileCommandTest {
protected:
    void SetUp() override {
        FileCommandTest::SetUp();
        unsetenv("COPYCMD");
    }
    struct Stamp {
        uint16_t time = 0, date = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampOf(const char* path) {
        Stamp stamp;
        int opened = dosOpen(path, OPEN_READ);
        EXPECT_GE(opened, 0) << path;
        if (opened < 0) return stamp;
        EXPECT_EQ(dosGetFileTime(uint16_t(opened), stamp.time, stamp.date), 0);
        dosClose(uint16_t(opened));
        return stamp;
    }
    bool exists(const std::string& hostPath) {
        return std::filesystem::exists(root / "c" / hostPath);
    }
    // Handles this process can still open.
    int freeHandles() {
        std::vector<int> handles;
        for (int handle; (handle = dosOpen("NUL", OPEN_READ)) >= 0;) handles.push_back(handle);
        for (int handle : handles) dosClose(uint16_t(handle));
        return int(handles.size());
    }
    std::string pattern(size_t size) {
        std::string data(size, '\0');
        uint32_t x = 12345;
        for (char& c : data) c = char((x = x * 1103515245 + 12345) >> 16);
        return data;
    }
};

TEST_F(Copy, ASingleSourceKeepsItsDateAndTimeAConcatenationDoesNot) {
    writeDatedFile("work/a.txt", "a", 1999, 1, 2, 3, 4);
    writeDatedFile("work/b.txt", "b", 1998, 5, 6, 7, 8);
    EXPECT_EQ(run(commandCopy, "WORK\\A.TXT WORK\\ONE.TXT").status, 0);
    EXPECT_EQ(run(commandCopy, "WORK\\A.TXT+WORK\\B.TXT WORK\\TWO.TXT").status, 0);
    Stamp original = stampOf("C:\\WORK\\A.TXT");
    EXPECT_EQ(original.date, ((1999 - 1980) << 9) | (1 << 5) | 2);
    EXPECT_EQ(original.time, (3 << 11) | (4 << 5));
    EXPECT_EQ(stampOf("C:\\WORK\\ONE.TXT"), original);
    Stamp joined = stampOf("C:\\WORK\\TWO.TXT");
    EXPECT_NE(joined.date, original.date);
    EXPECT_NE(joined.date, stampOf("C:\\WORK\\B.TXT").date);
    EXPECT_EQ(readHostFile("work/two.txt"), "ab");
}

TEST_F(Copy, LargeBinaryFilesCopyExactlyAcrossBuffers) {
    struct Case {
        size_t size;
    } cases[] = {{0}, {1}, {61439}, {61440}, {61441}, {300000}};
    for (const Case& c : cases) {
        std::string data = pattern(c.size);
        writeHostFile("work/big.bin", data);
        writeHostFile("work/out.bin", std::string(400000, 'o'));   // longer than any source
        Result r = run(commandCopy, "WORK\\BIG.BIN WORK\\OUT.BIN");
        EXPECT_EQ(r.err, "") << c.size;
        EXPECT_TRUE(readHostFile("work/out.bin") == data) << c.size;
    }
}

TEST_F(Copy, AsciiCopiesLinesLongerThanTheLineBufferWhole) {
    std::string line(40000, 'x');
    writeHostFile("work/long.txt", line + "\r\n" + line + "\n" + "end\x1Amore");
    EXPECT_EQ(run(commandCopy, "/A WORK\\LONG.TXT WORK\\OUT.TXT").err, "");
    EXPECT_TRUE(readHostFile("work/out.txt") == line + "\r\n" + line + "\r\nend\x1A");
}

TEST_F(Copy, WithoutDosMemoryTheCopyFailsAndTheNewFileIsRemoved) {
    writeHostFile("work/a.txt", "a");
    uint16_t hog = allocateDosMemory(allocateDosMemory(0xFFFF, ALLOC_QUERY), 0);
    ASSERT_NE(hog, 0);
    Result r = run(commandCopy, "WORK\\A.TXT WORK\\B.TXT");
    releaseDosBlock(hog);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "WORK\\A.TXT => WORK\\B.TXT\r\n");
    EXPECT_EQ(r.err, "COPY failed\r\n");
    EXPECT_FALSE(exists("work/b.txt"));
}

TEST_F(Copy, APendingBreakStopsBeforeAnythingIsOpened) {
    writeHostFile("work/a.txt", "new");
    writeHostFile("work/b.txt", "old");
    shell.breakCount = 1;
    Result r = run(commandCopy, "WORK\\A.TXT WORK\\B.TXT");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readHostFile("work/b.txt"), "old");
}

TEST_F(Copy, EveryPathGivesBackHandlesHeapAndDosMemory) {
    writeHostFile("work/a.txt", "a");
    writeHostFile("work/b.txt", "b");
    run(commandCopy, "WORK\\A.TXT WORK\\C.TXT");   // the catalogue is loaded by now
    int handles = freeHandles();
    size_t heap = heapFreeBytes();
    uint16_t dos = allocateDosMemory(0xFFFF, ALLOC_QUERY);
    const char* lines[] = {
        "WORK\\A.TXT WORK\\C.TXT",
        "/A WORK\\A.TXT+WORK\\B.TXT WORK\\C.TXT",
        "WORK\\A.TXT+WORK\\NOSUCH.TXT WORK\\C.TXT",
        "WORK\\A.TXT+WORK\\B.TXT+WORK\\NOSUCH.TXT WORK\\A.TXT",
        "WORK\\*.TXT WORK\\*.BAK",
        "WORK\\NOSUCH.TXT WORK\\C.TXT",
        "WORK\\A.TXT NODIR\\C.TXT",
        "WORK\\A.TXT WORK\\A.TXT",
        "WORK\\A.TXT X.TXT+Y.TXT",
        "WORK\\A.TXT +",
        "/Z",
        "WORK QQ:",
        "WORK\\A.TXT NUL",
    };
    for (const char* line : lines) {
        run(commandCopy, line);
        EXPECT_EQ(freeHandles(), handles) << line;
        EXPECT_EQ(heapFreeBytes(), heap) << line;
        EXPECT_EQ(allocateDosMemory(0xFFFF, ALLOC_QUERY), dos) << line;
    }
}

}  // namespace

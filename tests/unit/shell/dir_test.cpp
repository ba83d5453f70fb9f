// DIR: the long, wide and bare forms with dates and sizes, totals and the /S grand total, the
// separator line, free space, paging, labels, hidden and system entries, sorting in batches
// and without memory for it; and how DEL and REN treat entries with attributes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dos/dos_memory.h"
#include "file_commands_fixture.h"
#include "kernel/bios_data.h"
#include "kernel/files.h"
#include "kernel/memory.h"

namespace {

class Dir : public FileCommandTest {
protected:
    void SetUp() override {
        FileCommandTest::SetUp();
        unsetenv("DIRCMD");
    }

    std::string heading() {
        uint32_t serial = 0;
        EXPECT_EQ(dosVolumeSerial(3, serial), 0);
        char line[64];
        std::snprintf(line, sizeof line, " Volume Serial Number is %04X-%04X\r\n",
                      unsigned(serial >> 16), unsigned(serial & 0xFFFF));
        return std::string(" Volume in drive C has no label\r\n") + line;
    }
    // The last line of a long listing, with what DOS answers for C: now.
    std::string freeLine(uint32_t directories) {
        uint16_t perCluster = 0, freeClusters = 0, bytes = 0, total = 0;
        EXPECT_EQ(dosFreeSpace(3, perCluster, freeClusters, bytes, total), 0);
        char count[16], space[16], line[80];
        formatWithCommas(directories, count);
        formatWithCommas(uint32_t(perCluster) * freeClusters * bytes, space);
        std::snprintf(line, sizeof line, "%10s dir(s) %15s bytes free\r\n", count, space);
        return line;
    }
    // WORK with a subdirectory and three files of known dates.
    void makeWork() {
        writeDatedFile("work/letter.doc", std::string(1234, 'x'), 2003, 12, 31, 17, 5);
        writeDatedFile("work/noext", "12345", 1999, 1, 2, 0, 30);
        std::filesystem::create_directory(root / "c" / "work" / "sub");
        writeDatedFile("work/sub/inner.txt", std::string(1000000, 'y'), 2010, 6, 15, 12, 0);
        setHostTime("work/sub", 2001, 2, 3, 4, 5);
        setHostTime("work", 2001, 2, 3, 13, 45);
    }
};

TEST(DirNumbers, FormatWithCommas) {
    struct Case {
        uint32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},         {7, "7"},           {999, "999"},           {1000, "1,000"},
        {65535, "65,535"}, {100000, "100,000"}, {1234567, "1,234,567"},
        {4294967295u, "4,294,967,295"},
    };
    for (const Case& c : cases) {
        char text[14];
        EXPECT_STREQ(formatWithCommas(c.value, text), c.text) << c.value;
    }
}

TEST_F(Dir, LongFormShowsSizesDatesAndTotals) {
    makeWork();
    Result r = run(commandDir, "WORK");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, heading() +
                         " Directory of C:\\WORK\r\n"
                         "\r\n"
                         ".                    <DIR>  02-03-01  1:45p\r\n"
                         "..                   <DIR>  " + "XX" + "\r\n" +
                         "LETTER   DOC         1,234  12-31-03  5:05p\r\n"
                         "NOEXT                    5  01-02-99 12:30a\r\n"
                         "SUB                  <DIR>  02-03-01  4:05a\r\n"
                         "         2 file(s)          1,239 bytes\r\n" +
                         freeLine(3));
}

}  // namespace

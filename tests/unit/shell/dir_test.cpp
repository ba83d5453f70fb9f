// DIR: the long, wide and bare forms with dates and sizes, totals and the /S grand total, the
// separator line, free space, paging, labels, hidden and system entries, sorting in batches
// and without memory for it; and how DEL and REN treat entries with attributes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dos/dos_memory.h"
#include "file_commands_fixture.h"
#include "kernel/files/files.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/bios_data.h"
#include "shell/shell_state.h"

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
    // WORK\A with two files and a subdirectory holding a third, all of known dates.
    void makeTree() {
        writeDatedFile("work/a/letter.doc", std::string(1234, 'x'), 2003, 12, 31, 17, 5);
        writeDatedFile("work/a/noext", "12345", 1999, 1, 2, 0, 30);
        writeDatedFile("work/a/sub/inner.txt", std::string(1000000, 'y'), 2010, 6, 15, 12, 0);
        setHostTime("work/a/sub", 2001, 2, 3, 4, 5);
        setHostTime("work/a", 2001, 2, 3, 13, 45);
        setHostTime("work", 1995, 7, 8, 9, 10);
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
    makeTree();
    Result r = run(commandDir, "WORK\\A");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, heading() +
                         " Directory of C:\\WORK\\A\r\n"
                         "\r\n"
                         ".                    <DIR>  02-03-01  1:45p\r\n"
                         "..                   <DIR>  07-08-95  9:10a\r\n"
                         "LETTER   DOC         1,234  12-31-03  5:05p\r\n"
                         "NOEXT                    5  01-02-99 12:30a\r\n"
                         "SUB                  <DIR>  02-03-01  4:05a\r\n"
                         "         2 file(s)          1,239 bytes\r\n" +
                         freeLine(3));
}

TEST_F(Dir, FourDigitYears) {
    makeTree();
    for (const char* option : {"/4", "/Y"}) {
        Result r = run(commandDir, std::string("WORK\\A\\LETTER.DOC ") + option);
        EXPECT_NE(r.out.find("LETTER   DOC         1,234  12-31-2003  5:05p\r\n"),
                  std::string::npos) << option << r.out;
    }
}

TEST_F(Dir, RecursiveListingWithTotalsAndGrandTotal) {
    makeTree();
    Result r = run(commandDir, "/S WORK\\A");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, heading() +
                         "\r\n"
                         "Directory of C:\\WORK\\A\r\n"
                         "\r\n"
                         ".                    <DIR>  02-03-01  1:45p\r\n"
                         "..                   <DIR>  07-08-95  9:10a\r\n"
                         "LETTER   DOC         1,234  12-31-03  5:05p\r\n"
                         "NOEXT                    5  01-02-99 12:30a\r\n"
                         "SUB                  <DIR>  02-03-01  4:05a\r\n"
                         "         2 file(s)          1,239 bytes\r\n"
                         "\r\n"
                         "Directory of C:\\WORK\\A\\SUB\r\n"
                         "\r\n"
                         ".                    <DIR>  02-03-01  4:05a\r\n"
                         "..                   <DIR>  02-03-01  1:45p\r\n"
                         "INNER    TXT     1,000,000  06-15-10 12:00p\r\n"
                         "         1 file(s)      1,000,000 bytes\r\n"
                         "\r\n"
                         "Total files listed:\r\n"
                         "         3 file(s)      1,001,239 bytes\r\n" +
                         freeLine(5));
}

TEST_F(Dir, TheSeparatorLineStaysSetForLaterListings) {
    makeTree();
    Result first = run(commandDir, "WORK\\A\\SUB");
    Result second = run(commandDir, "WORK\\A\\SUB");
    EXPECT_EQ(first.out.substr(heading().size(), 14), " Directory of ");
    EXPECT_EQ(second.out.substr(heading().size(), 16), "\r\n Directory of ");
}

TEST_F(Dir, TheSecondFreeSpaceLineCountsTheDirectoriesOfBoth) {
    makeTree();
    Result r = run(commandDir, "WORK\\A WORK\\A\\SUB");
    EXPECT_EQ(r.status, 0);
    size_t first = r.out.find(freeLine(3));
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(freeLine(5), first), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(heading(), 1), first + freeLine(3).size());
}

TEST_F(Dir, WideFormFillsFiveColumnsAndEndsAShortLastLine) {
    std::filesystem::create_directory(root / "c" / "work" / "w");
    for (const char* name : {"f5.txt", "f1.txt", "f4.txt", "f2.txt", "f3.txt"})
        writeHostFile(std::string("work/w/") + name, "x");
    Result r = run(commandDir, "/W /O WORK\\W");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, heading() +
                         " Directory of C:\\WORK\\W\r\n"
                         "\r\n"
                         "[.]            [..]           F1.TXT         F2.TXT         F3.TXT         \r\n"
                         "F4.TXT         F5.TXT         \r\n"
                         "         5 file(s)              5 bytes\r\n" +
                         freeLine(2));
}

TEST_F(Dir, PresetWideTogglesBackToLong) {
    makeTree();
    setEnvVariable("DIRCMD", "/W");
    EXPECT_NE(run(commandDir, "WORK\\A").out.find("[SUB]"), std::string::npos);
    EXPECT_NE(run(commandDir, "/W WORK\\A").out.find("SUB                  <DIR>"),
              std::string::npos);
    EXPECT_NE(run(commandDir, "/+W WORK\\A").out.find("[SUB]"), std::string::npos);
}

TEST_F(Dir, PagingPausesAfterEachScreenfulOfLines) {
    makeTree();
    kernel::writeByte(kernel::BIOS_DATA_SEGMENT, kernel::BIOS_SCREEN_ROWS_MINUS_ONE, 4);
    std::string plain = run(commandDir, "WORK\\A").out;
    shell.dirListing.separatorPending = false;
    Result paged = run(commandDir, "/P WORK\\A");
    std::string expected;
    int lines = 0;
    for (size_t start = 0; start < plain.size();) {
        size_t end = plain.find("\r\n", start) + 2;
        expected += plain.substr(start, end - start);
        start = end;
        if (++lines % 4 == 0) expected += "Press any key to continue . . .\r\n";
    }
    EXPECT_EQ(lines, 11);
    EXPECT_EQ(paged.out, expected);
}

TEST_F(Dir, VolumeLabelIsShownWithoutItsDot) {
    ASSERT_TRUE(kernel::setVolumeLabel(2, "MYDISKVOL01"));
    EXPECT_EQ(run(commandVol, "").out.rfind(" Volume in drive C is MYDISKVOL01\r\n V", 0), 0);
    ASSERT_TRUE(kernel::setVolumeLabel(2, "DATA"));
    EXPECT_EQ(run(commandVol, "c:").out.rfind(" Volume in drive C is DATA\r\n V", 0), 0);
}

TEST_F(Dir, DateOrderComparesTheTimeOnTheSameDay) {
    writeDatedFile("work/t/evening.txt", "e", 2020, 3, 4, 17, 0);
    writeDatedFile("work/t/night.txt", "n", 2020, 3, 4, 0, 30);
    writeDatedFile("work/t/before.txt", "b", 2020, 3, 3, 23, 59);
    EXPECT_EQ(run(commandDir, "/B /OD WORK\\T").out,
              "BEFORE.TXT   \r\nNIGHT.TXT    \r\nEVENING.TXT  \r\n");
    EXPECT_EQ(run(commandDir, "/B /O-D WORK\\T").out,
              "EVENING.TXT  \r\nNIGHT.TXT    \r\nBEFORE.TXT   \r\n");
}

TEST_F(Dir, BreakPendingStopsBeforeAnyOutput) {
    makeTree();
    shell.breakCount = 1;
    Result r = run(commandDir, "WORK\\A");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(shell.breakCount, 0);
}

class DirAttributes : public Dir {
protected:
    void SetUp() override {
        Dir::SetUp();
        for (const char* name : {"hidden.txt", "system.txt", "readonly.txt", "plain.txt"})
            writeHostFile(std::string("work/h/") + name, "x");
        ASSERT_EQ(dosSetAttributes("C:\\WORK\\H\\HIDDEN.TXT", 0x02), 0);
        ASSERT_EQ(dosSetAttributes("C:\\WORK\\H\\SYSTEM.TXT", 0x04), 0);
        ASSERT_EQ(dosSetAttributes("C:\\WORK\\H\\READONLY.TXT", 0x01), 0);
    }
    std::string bare(const std::string& options) {
        return run(commandDir, "/B /ON " + options + " WORK\\H").out;
    }
};

TEST_F(DirAttributes, FilterSelectsByAttribute) {
    struct Case {
        const char* options;
        const char* listing;
    } cases[] = {
        {"", "PLAIN.TXT    \r\nREADONLY.TXT \r\n"},
        {"/A", "HIDDEN.TXT   \r\nPLAIN.TXT    \r\nREADONLY.TXT \r\nSYSTEM.TXT   \r\n"},
        {"/AH", "HIDDEN.TXT   \r\n"},
        {"/AS", "SYSTEM.TXT   \r\n"},
        {"/AR", "READONLY.TXT \r\n"},
        {"/A-R", "HIDDEN.TXT   \r\nPLAIN.TXT    \r\nSYSTEM.TXT   \r\n"},
        {"/A-H-S", "PLAIN.TXT    \r\nREADONLY.TXT \r\n"},
        {"/AR-H", "READONLY.TXT \r\n"},
        {"/ARH", ""},
        {"/A /AH", "HIDDEN.TXT   \r\n"},   // each /A starts afresh
    };
    for (const Case& c : cases) EXPECT_EQ(bare(c.options), c.listing) << c.options;
}

TEST_F(DirAttributes, DelLeavesHiddenFilesAndReportsReadOnlyOnes) {
    Result r = run(commandDel, "WORK\\H\\*.TXT");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "C:\\WORK\\H\\READONLY.TXT: Permission denied\r\n");
    EXPECT_EQ(r.out, "one file removed.\r\n");
    EXPECT_EQ(bare("/A"), "HIDDEN.TXT   \r\nREADONLY.TXT \r\nSYSTEM.TXT   \r\n");
}

TEST_F(DirAttributes, RenFindsHiddenFilesAndStopsAtARefusal) {
    // DOS order: HIDDEN, PLAIN, READONLY (which may not be renamed), SYSTEM.
    Result r = run(commandRen, "WORK\\H\\*.TXT *.OLD");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "rename: Permission denied\r\n");
    EXPECT_EQ(bare("/A"),
              "HIDDEN.OLD   \r\nPLAIN.OLD    \r\nREADONLY.TXT \r\nSYSTEM.TXT   \r\n");
    EXPECT_EQ(bare("/AH"), "HIDDEN.OLD   \r\n");
    EXPECT_EQ(run(commandRen, "WORK\\H\\SYSTEM.TXT SYSTEM.OLD").status, 0);
    EXPECT_EQ(bare("/AS"), "SYSTEM.OLD   \r\n");
}

class DirSorting : public Dir {};

TEST_F(DirSorting, EachBatchOfEntriesIsSortedOnItsOwn) {
    std::filesystem::create_directory(root / "c" / "work" / "many");
    constexpr int COUNT = int(SORT_BATCH_ENTRIES) + 6;
    for (int i = 0; i < COUNT; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.TXT", i);
        std::ofstream(root / "c" / "work" / "many" / name) << 'x';
    }
    Result r = run(commandDir, "/B /O-N WORK\\MANY");
    std::vector<std::string> names;
    for (size_t start = 0; start < r.out.size(); start = r.out.find('\n', start) + 1)
        names.push_back(r.out.substr(start, 9));
    // . and .. are the first two of the first batch, though the bare form does not show them.
    constexpr int FIRST_BATCH_FILES = int(SORT_BATCH_ENTRIES) - 2;
    std::vector<std::string> expected;
    auto add = [&expected](int i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.TXT", i);
        expected.push_back(name);
    };
    for (int i = FIRST_BATCH_FILES - 1; i >= 0; --i) add(i);
    for (int i = COUNT - 1; i >= FIRST_BATCH_FILES; --i) add(i);
    ASSERT_EQ(names.size(), expected.size());
    for (size_t i = 0; i < names.size(); ++i) ASSERT_EQ(names[i], expected[i]) << "line " << i;
}

TEST_F(DirSorting, WithoutDosMemoryTheListingGoesOnUnsorted) {
    makeTree();
    uint16_t largest = allocateDosMemory(0xFFFF, ALLOC_QUERY);
    uint16_t hog = allocateDosMemory(largest, 0);
    ASSERT_NE(hog, 0);
    Result r = run(commandDir, "/B /S /O-N WORK\\A");
    releaseDosBlock(hog);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Allocation of DOS memory failed.\r\n");   // once for the whole command
    EXPECT_EQ(r.out,
              "C:\\WORK\\A\\LETTER.DOC   \r\nC:\\WORK\\A\\NOEXT        \r\n"
              "C:\\WORK\\A\\SUB          \r\nC:\\WORK\\A\\SUB\\INNER.TXT    \r\n");
    EXPECT_EQ(run(commandDir, "/B /O-N WORK\\A").out,
              "SUB          \r\nNOEXT        \r\nLETTER.DOC   \r\n");
}

TEST_F(DirSorting, ReleasesEverythingItTook) {
    makeTree();
    run(commandDir, "/S /O WORK\\A");   // the catalogue is loaded by now
    size_t heapBefore = heapFreeBytes();
    uint16_t dosBefore = allocateDosMemory(0xFFFF, ALLOC_QUERY);
    for (const char* line : {"/S /O WORK\\A", "/W /OD WORK\\A", "NOSUCH", "/AX", "Q:\\"})
        run(commandDir, line);
    EXPECT_EQ(heapFreeBytes(), heapBefore);
    EXPECT_EQ(allocateDosMemory(0xFFFF, ALLOC_QUERY), dosBefore);
}

}  // namespace

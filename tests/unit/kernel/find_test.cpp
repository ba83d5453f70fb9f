// Find first/next: order, attribute matching as DOS does it, the volume label, the DTA record,
// and searches that survive copies of the DTA and deletions while they run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "machine_fixture.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

struct FindTest : KernelMachineTest {
    // Makes a host file below C:'s folder. The attribute text, such as "0x22", goes straight into
    // the extended attribute without its NUL; with no text given, the kernel finds no stored
    // attributes on the file.
    void file(const std::string& name, const std::string& text = "",
              const char* dosattrib = nullptr) {
        writeHostFile(name, text);
        if (dosattrib) {
            ASSERT_EQ(setxattr((c + "/" + name).c_str(), "user.DOSATTRIB", dosattrib,
                               std::strlen(dosattrib), 0), 0);
        }
    }
    // Runs a whole search on one DTA and collects the names, which start at byte 30 of the 43-byte
    // record. Every error ends the loop, so a failed search and one without matches both give an
    // empty list; tests that care about the error call findFirst themselves.
    static std::vector<std::string> found(const char* pattern, uint16_t attributes) {
        uint8_t dta[43];
        std::vector<std::string> names;
        for (uint16_t e = findFirst(pattern, attributes, dta); e == DOS_OK; e = findNext(dta))
            names.push_back(reinterpret_cast<const char*>(dta + 30));
        return names;
    }
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(FindTest, DotsFirstThenHostNameOrder) {
    fs::create_directories(c + "/sub/dir");
    for (const char* name : {"sub/b.txt", "sub/a.txt", "sub/my long name.txt", "sub/Zed"})
        file(name);
    // The order follows the bytes of the host names, not the aliases: "Zed" comes before "a.txt"
    // because capitals sort before small letters. Attribute 0x10 adds directories, and the two dot
    // entries with them.
    EXPECT_EQ(found("SUB\\*.*", 0x10),
              (Names{".", "..", "ZED", "A.TXT", "B.TXT", "DIR", "MYLONG~1.TXT"}));
    EXPECT_EQ(found("SUB\\*.*", 0x10), found("SUB\\*.*", 0x10));   // stable
    EXPECT_EQ(found("*.*", 0x10), Names{"SUB"});                    // no dots in a root
    EXPECT_EQ(found("SUB\\*.TXT", 0), (Names{"A.TXT", "B.TXT", "MYLONG~1.TXT"}));
    EXPECT_EQ(found("SUB\\MYLONG~1.TXT", 0), Names{"MYLONG~1.TXT"});
}

// An entry is found when the search attributes include every hidden, system and directory bit that
// it has. BOTH.TXT has hidden and system, so neither 0x02 nor 0x04 alone finds it, but 0x06 does.
// Plain files are found in each row.
TEST_F(FindTest, AttributesMatchAsDos) {
    file("plain.txt");
    file("hidden.txt", "", "0x22");
    file("system.txt", "", "0x24");
    file("both.txt", "", "0x26");
    file("archive.txt", "", "0x20");
    file("ro.txt");
    chmod((c + "/ro.txt").c_str(), 0444);
    fs::create_directories(c + "/dir");
    struct Case {
        uint16_t attributes;
        Names expected;
    };
    const Case cases[] = {
        {0x00, {"ARCHIVE.TXT", "PLAIN.TXT", "RO.TXT"}},
        {0x01, {"ARCHIVE.TXT", "PLAIN.TXT", "RO.TXT"}},   // read-only and archive never filter
        {0x20, {"ARCHIVE.TXT", "PLAIN.TXT", "RO.TXT"}},
        {0x02, {"ARCHIVE.TXT", "HIDDEN.TXT", "PLAIN.TXT", "RO.TXT"}},
        {0x04, {"ARCHIVE.TXT", "PLAIN.TXT", "RO.TXT", "SYSTEM.TXT"}},
        {0x06, {"ARCHIVE.TXT", "BOTH.TXT", "HIDDEN.TXT", "PLAIN.TXT", "RO.TXT", "SYSTEM.TXT"}},
        {0x10, {"ARCHIVE.TXT", "DIR", "PLAIN.TXT", "RO.TXT"}},
        {0x37, {"ARCHIVE.TXT", "BOTH.TXT", "DIR", "HIDDEN.TXT", "PLAIN.TXT", "RO.TXT",
                "SYSTEM.TXT"}},
    };
    for (const Case& k : cases) EXPECT_EQ(found("*.*", k.attributes), k.expected) << k.attributes;

    uint8_t dta[43];
    ASSERT_EQ(findFirst("HIDDEN.TXT", 0x02, dta), DOS_OK);
    // Byte 21 holds the entry's own attributes, not those searched for: the archive bit is
    // reported here although 0x02 was asked. For RO.TXT the value comes from the mode bits on the
    // host.
    EXPECT_EQ(dta[21], 0x22);
    ASSERT_EQ(findFirst("RO.TXT", 0, dta), DOS_OK);
    EXPECT_EQ(dta[21], 0x01);
    ASSERT_EQ(findFirst("DIR", 0x10, dta), DOS_OK);
    EXPECT_EQ(dta[21], 0x10);
}

TEST_F(FindTest, VolumeLabelAloneWithAttributeEight) {
    file("a.txt");
    uint8_t dta[43];
    EXPECT_EQ(findFirst("\\*.*", 0x08, dta), ERROR_NO_MORE_FILES);   // no label yet
    // setVolumeLabel counts drives from 0, so 2 is C:, while getVolumeLabel below counts from 1
    // and takes 3 for the same drive.
    ASSERT_TRUE(setVolumeLabel(2, "mydiskvolum"));
    // A label is returned in the form of a file name: after eight characters comes a dot and then
    // the rest, so the 11 letters become MYDISKVO.LUM. WORK is short enough to stay without a dot.
    EXPECT_EQ(found("\\*.*", 0x08), Names{"MYDISKVO.LUM"});
    ASSERT_EQ(findFirst("\\*.*", 0x08, dta), DOS_OK);
    EXPECT_EQ(dta[21], 0x08);
    EXPECT_EQ(found("*.*", 0x00), Names{"A.TXT"});   // the label only when asked for
    ASSERT_TRUE(setVolumeLabel(2, "WORK"));
    EXPECT_EQ(found("\\*.*", 0x08), Names{"WORK"});
    char label[12];
    ASSERT_EQ(getVolumeLabel(3, label), DOS_OK);
    EXPECT_STREQ(label, "WORK");
}

TEST_F(FindTest, RecordHoldsSizeTimeAndDate) {
    file("data.bin", std::string(70000, 'x'));
    struct tm local = {};
    // tm_year counts from 1900 and tm_mon from 0, so 11 is December. With tm_isdst at -1, mktime
    // works out by itself whether summer time applies.
    local.tm_year = 1999 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 58;
    local.tm_sec = 30;
    local.tm_isdst = -1;
    // Leaves the access time alone and sets the modification time, the one the record reports.
    struct timespec times[2] = {{0, UTIME_OMIT}, {mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (c + "/data.bin").c_str(), times, 0), 0);
    FindRecord record;
    ASSERT_EQ(findFirst("DATA.BIN", 0, reinterpret_cast<uint8_t*>(&record)), DOS_OK);
    // 70000 is more than 16 bits can hold, so a size cut to one word would show here as 4464.
    EXPECT_EQ(record.size, 70000u);
    // Seconds are kept in units of two, so 30 is stored as 15.
    EXPECT_EQ(record.time, (23 << 11) | (58 << 5) | 15);
    EXPECT_EQ(record.date, ((1999 - 1980) << 9) | (12 << 5) | 31);
    EXPECT_STREQ(record.name, "DATA.BIN");
    EXPECT_EQ(record.drive, 3);
}

TEST_F(FindTest, FailuresAndPatterns) {
    file("readme");
    file("a.txt");
    uint8_t dta[43];
    EXPECT_EQ(findFirst("*.DOC", 0, dta), ERROR_NO_MORE_FILES);
    EXPECT_EQ(findFirst("NODIR\\*.*", 0, dta), ERROR_PATH_NOT_FOUND);
    // A file used as a directory gives the same error as a directory that is missing.
    EXPECT_EQ(findFirst("A.TXT\\*.*", 0, dta), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(findFirst("Q:\\*.*", 0, dta), ERROR_INVALID_DRIVE);
    EXPECT_EQ(found("*", 0), Names{"README"});   // DOS: no extension in the pattern
    // The question mark stands for one character, so README is too long for it, besides having no
    // extension.
    EXPECT_EQ(found("?.*", 0), Names{"A.TXT"});
    ASSERT_EQ(findFirst("A.TXT", 0, dta), DOS_OK);
    EXPECT_EQ(findNext(dta), ERROR_NO_MORE_FILES);
    // A finished search stays finished: calling again neither starts over nor changes the error.
    EXPECT_EQ(findNext(dta), ERROR_NO_MORE_FILES);
    // A record that no search has filled in is answered as a search with nothing left.
    uint8_t zeros[43] = {};
    EXPECT_EQ(findNext(zeros), ERROR_NO_MORE_FILES);
}

// The place in a search belongs to the DTA record, not to the program as a whole. Both records
// stand after 2.TXT when the copy is made, and going on with the copy must not move the original,
// so each of them finds 3.TXT next.
TEST_F(FindTest, CopiedRecordGoesOnFromTheCopy) {
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"}) file(name);
    uint8_t original[43], copy[43];
    ASSERT_EQ(findFirst("*.TXT", 0, original), DOS_OK);
    ASSERT_EQ(findNext(original), DOS_OK);
    std::memcpy(copy, original, sizeof copy);
    // Unfinished searches in between (up to the size of the state table) do not disturb it.
    for (int i = 0; i < 200; ++i) {
        uint8_t other[43];
        ASSERT_EQ(findFirst("?.TXT", 0, other), DOS_OK);
    }
    ASSERT_EQ(findNext(copy), DOS_OK);
    EXPECT_STREQ(reinterpret_cast<char*>(copy + 30), "3.TXT");
    ASSERT_EQ(findNext(original), DOS_OK);
    EXPECT_STREQ(reinterpret_cast<char*>(original + 30), "3.TXT");
}

// A position that merely counted entries in the live folder would fail here: once entry 0 is
// deleted, the old entry 1 moves into its place and the next step passes over it. Of the 20 files,
// 10 would then remain.
TEST_F(FindTest, DeletingWhileSearchingSkipsNothing) {
    for (int i = 0; i < 20; ++i) file(std::string("f").append(std::to_string(i)).append(".tmp"));
    uint8_t dta[43];
    int deleted = 0;
    for (uint16_t e = findFirst("*.TMP", 0, dta); e == DOS_OK; e = findNext(dta)) {
        // The name in the record is a DOS name without a path, which works because the search ran
        // in the current directory.
        ASSERT_EQ(deleteFile(reinterpret_cast<char*>(dta + 30)), DOS_OK);
        ++deleted;
    }
    EXPECT_EQ(deleted, 20);
    EXPECT_TRUE(fs::is_empty(c));
}

TEST_F(FindTest, SystemDriveListsItsFiles) {
    const uint8_t bytes[] = {0xCD, 0x20};
    ASSERT_TRUE(registerSystemFile("MORE.COM", bytes));
    ASSERT_TRUE(registerSystemFile("SORT.COM", bytes));
    // A file registered again under the same name replaces the first.
    ASSERT_TRUE(registerSystemFile("SORT.COM", bytes));
    // SORT.COM was registered twice and still appears once. COMMAND.COM is listed without having
    // been registered here.
    EXPECT_EQ(found("Z:\\*.*", 0x16), (Names{"COMMAND.COM", "MORE.COM", "SORT.COM"}));
    EXPECT_EQ(found("Z:\\S*.COM", 0), Names{"SORT.COM"});
    FindRecord record;
    ASSERT_EQ(findFirst("Z:\\SORT.COM", 0, reinterpret_cast<uint8_t*>(&record)), DOS_OK);
    EXPECT_EQ(record.size, 2u);
    uint8_t dta[43];
    // The system drive has no subdirectories, so a path through one fails before the pattern
    // matters.
    EXPECT_EQ(findFirst("Z:\\SUB\\*.*", 0, dta), ERROR_PATH_NOT_FOUND);
}

// The host name of what a search found comes from the search itself, for the entry the DTA
// names; a DTA that no longer stands for a live search, or that names another entry, has none.
TEST_F(FindTest, FoundHostNameIsTheEntryTheDtaNames) {
    fs::create_directories(c + "/sub");
    for (const char* name : {"sub/a.txt", "sub/my long name.txt", "sub/Other Long.Name"})
        file(name);
    char name[64];
    uint8_t dta[43];
    std::vector<std::string> shown;
    uint8_t copy[43] = {};
    for (uint16_t e = findFirst("SUB\\*.*", 0x10, dta); e == DOS_OK; e = findNext(dta)) {
        const char* found = reinterpret_cast<const char*>(dta + 30);
        // The dash marks entries without a host name, which here are the two dot entries.
        shown.push_back(foundHostName(dta, name, sizeof name) ? name : "-");
        // Keeps the record of one match from the middle of the search, to be asked again after the
        // loop has run the search to its end.
        if (std::strcmp(found, "MYLONG~1.TXT") == 0) std::memcpy(copy, dta, sizeof dta);
    }
    EXPECT_EQ(shown, (Names{"-", "-", "Other Long.Name", "a.txt", "my long name.txt"}));
    EXPECT_FALSE(foundHostName(copy, name, sizeof name));   // the search has ended
    // The wildcard in the extension matters: a search by exact name, as tried below, has no host
    // name to give. The pattern still matches a single file.
    ASSERT_EQ(findFirst("SUB\\MYLONG~1.*", 0, dta), DOS_OK);
    ASSERT_TRUE(foundHostName(dta, name, sizeof name));
    EXPECT_STREQ(name, "my long name.txt");
    // "my long name.txt" has 16 characters and needs 17 bytes. A buffer that is too small makes
    // the call fail instead of cutting the name.
    EXPECT_FALSE(foundHostName(dta, name, 16));   // no room for it with its NUL
    std::memcpy(copy, dta, sizeof dta);
    // Changes the name in the copied record and leaves its other bytes alone, so they still lead
    // to the live search while the name no longer agrees with it.
    std::strcpy(reinterpret_cast<char*>(copy + 30), "A.TXT");
    EXPECT_FALSE(foundHostName(copy, name, sizeof name));   // the bytes name another entry
    ASSERT_EQ(findFirst("SUB\\MYLONG~1.TXT", 0, dta), DOS_OK);
    EXPECT_FALSE(foundHostName(dta, name, sizeof name));   // no wildcards: nothing kept
    ASSERT_EQ(findFirst("Z:\\*.*", 0, dta), DOS_OK);
    EXPECT_FALSE(foundHostName(dta, name, sizeof name));   // the system drive
}

// Aliases of host names that are not 8.3 names, through the file services: once shown, an alias
// keeps meaning the same host file while files are deleted by DOS or added by the host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "machine_fixture.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

struct AliasesTest : KernelMachineTest {
    static Names found(const char* pattern) {
        uint8_t dta[43];
        Names names;
        for (uint16_t e = findFirst(pattern, 0, dta); e == DOS_OK; e = findNext(dta))
            names.push_back(reinterpret_cast<const char*>(dta + 30));
        return names;
    }
    static std::string readAll(const char* dosPath) {
        uint16_t handle;
        if (openFile(dosPath, 0, handle) != DOS_OK) return "(not found)";
        std::string text;
        uint8_t buffer[512];
        uint16_t done = 0;
        while (readHandle(handle, buffer, sizeof buffer, done) == DOS_OK && done > 0)
            text.append(reinterpret_cast<char*>(buffer), done);
        closeHandle(handle);
        return text;
    }
};

}  // namespace

TEST_F(AliasesTest, DeletingOneKeepsTheOthersNames) {
    for (const char* x : {"aaa", "bbb", "ccc"}) writeHostFile(std::string("long name ") + x + ".txt", x);
    ASSERT_EQ(found("LONGNA*.TXT"), (Names{"LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT"}));
    ASSERT_EQ(deleteFile("LONGNA~1.TXT"), DOS_OK);
    EXPECT_EQ(readAll("LONGNA~2.TXT"), "bbb");
    EXPECT_EQ(readAll("LONGNA~3.TXT"), "ccc");
    EXPECT_EQ(found("LONGNA*.TXT"), (Names{"LONGNA~2.TXT", "LONGNA~3.TXT"}));
    ASSERT_EQ(deleteFile("LONGNA~2.TXT"), DOS_OK);
    EXPECT_EQ(readAll("LONGNA~3.TXT"), "ccc");
    EXPECT_TRUE(fs::exists(c + "/long name ccc.txt"));
}

// What DEL does: delete each match of a search while the search goes on.
TEST_F(AliasesTest, DeletingEveryMatchOfARunningSearch) {
    for (char x = 'a'; x < 'a' + 7; ++x) writeHostFile(std::string("long name ") + x + ".txt", "");
    uint8_t dta[43];
    int removed = 0;
    for (uint16_t e = findFirst("LONGNA*.TXT", 0, dta); e == DOS_OK; e = findNext(dta)) {
        EXPECT_EQ(deleteFile(reinterpret_cast<const char*>(dta + 30)), DOS_OK)
            << reinterpret_cast<const char*>(dta + 30);
        ++removed;
    }
    EXPECT_EQ(removed, 7);
    EXPECT_TRUE(fs::is_empty(c));
}

TEST_F(AliasesTest, AFileTheHostAddsGetsTheNextNumber) {
    writeHostFile("long name bbb.txt", "one");
    ASSERT_EQ(readAll("LONGNA~1.TXT"), "one");
    writeHostFile("long name aaa.txt", "aaa");
    EXPECT_EQ(readAll("LONGNA~1.TXT"), "one");
    EXPECT_EQ(readAll("LONGNA~2.TXT"), "aaa");
    EXPECT_EQ(found("LONGNA*.TXT"), (Names{"LONGNA~2.TXT", "LONGNA~1.TXT"}));
    // A new session names them afresh, in host-name order.
    shutdownMachine();
    boot();
    EXPECT_EQ(readAll("LONGNA~1.TXT"), "aaa");
    EXPECT_EQ(readAll("LONGNA~2.TXT"), "one");
}

TEST_F(AliasesTest, ADeletedAliasIsNotGivenToAnotherFile) {
    for (const char* x : {"aaa", "bbb"}) writeHostFile(std::string("long name ") + x + ".txt", x);
    ASSERT_EQ(found("LONGNA*.TXT"), (Names{"LONGNA~1.TXT", "LONGNA~2.TXT"}));
    ASSERT_EQ(deleteFile("LONGNA~1.TXT"), DOS_OK);
    writeHostFile("long name 000.txt", "new");
    EXPECT_EQ(readAll("LONGNA~1.TXT"), "(not found)");
    EXPECT_EQ(readAll("LONGNA~3.TXT"), "new");
    // DOS itself may still create a file under that name.
    uint16_t handle;
    ASSERT_EQ(createFile("LONGNA~1.TXT", 0, handle), DOS_OK);
    closeHandle(handle);
    EXPECT_TRUE(fs::exists(c + "/longna~1.txt"));
    EXPECT_EQ(found("LONGNA*.TXT"), (Names{"LONGNA~3.TXT", "LONGNA~2.TXT", "LONGNA~1.TXT"}));
    EXPECT_EQ(readAll("LONGNA~2.TXT"), "bbb");
}

// The path library: splitting and merging, cleaning, full and resolved paths against the
// current directory, attributes, canonical names, wildcard names and the program search.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <string>

#include "../dos/machine_fixture.h"
#include "base/allocation_failure.h"
#include "dos/library_state.h"
#include "files/paths.h"

namespace {

using PathTest = MachineTest;

// A heap string as text ("(null)" for none), freed.
std::string take(char* text) {
    std::string result = text ? text : "(null)";
    heapFree(text);
    return result;
}

TEST(PathCharacters, SlashesAndDelimiters) {
    EXPECT_TRUE(isSlash('\\'));
    EXPECT_TRUE(isSlash('/'));
    EXPECT_FALSE(isSlash(':'));
    EXPECT_TRUE(isPathDelimiter(':'));
    EXPECT_FALSE(isPathDelimiter('.'));
    const char* path = "C:\\DIR/SUB\\NAME.EXT";
    EXPECT_STREQ(fileNamePart(path), "NAME.EXT");
    EXPECT_STREQ(fileNamePart("C:NAME"), "NAME");
    EXPECT_STREQ(fileNamePart("NAME"), "NAME");
    EXPECT_STREQ(fileNamePart("DIR\\"), "");
    EXPECT_EQ(fileNamePart(static_cast<const char*>(nullptr)), nullptr);
}

TEST_F(PathTest, SplitPath) {
    struct Case {
        const char* path;
        const char *drive, *dir, *name, *ext;   // "(null)" for none
    };
    const Case cases[] = {
        {"D:", "D", "(null)", "(null)", "(null)"},
        {"D:\\", "D", "", "", "(null)"},
        {"A\\", "(null)", "A", "", "(null)"},
        {"\\NAME", "(null)", "", "NAME", "(null)"},
        {"\\A//B\\NAME", "(null)", "\\A\\B", "NAME", "(null)"},
        {"c:/a/b.c", "c", "\\a", "b", "c"},
        {"..", "(null)", "(null)", "..", "(null)"},
        {".", "(null)", "(null)", ".", "(null)"},
        {".PROFILE", "(null)", "(null)", ".PROFILE", "(null)"},
        {"A.B.C", "(null)", "(null)", "A.B", "C"},
        {"FILE.", "(null)", "(null)", "FILE", ""},
        {"..\\X.TXT", "(null)", "..", "X", "TXT"},
        {"C:FILE", "C", "(null)", "FILE", "(null)"},
        {"", "(null)", "(null)", "(null)", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char *drive, *dir, *name, *ext;
        ASSERT_TRUE(splitPath(c.path, &drive, &dir, &name, &ext));
        EXPECT_EQ(take(drive), c.drive);
        EXPECT_EQ(take(dir), c.dir);
        EXPECT_EQ(take(name), c.name);
        EXPECT_EQ(take(ext), c.ext);
    }
    char* only = reinterpret_cast<char*>(1);
    EXPECT_TRUE(splitPath(nullptr, &only, nullptr, nullptr, nullptr));
    EXPECT_EQ(only, nullptr);
}

TEST_F(PathTest, SplitPathOutOfMemoryKeepsWhatItMade) {
    heapReset(48);   // room for one small part only
    char *drive, *dir, *name, *ext;
    EXPECT_FALSE(splitPath("C:\\DIRECTORY\\NAME.EXT", &drive, &dir, &name, &ext));
    EXPECT_STREQ(drive, "C");
    EXPECT_EQ(dir, nullptr);
    EXPECT_EQ(name, nullptr);
}

TEST_F(PathTest, MergePath) {
    struct Case {
        const char *drive, *dir, *name, *ext, *expected;
    };
    const Case cases[] = {
        {"D", "", "X", nullptr, "D:\\X"},
        {nullptr, "A/", "X", nullptr, "A/X"},
        {nullptr, "A", nullptr, "BAT", "A\\.BAT"},
        {"D", "SUB", "X", "TXT", "D:SUB\\X.TXT"},
        {nullptr, "A", "\\X", nullptr, "A\\X"},
        {nullptr, nullptr, "NAME", "", "NAME."},
        {"C", nullptr, nullptr, nullptr, "C:"},
        {nullptr, nullptr, nullptr, nullptr, ""},
        {"C", "\\DIR", "", nullptr, "C:\\DIR\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(take(mergePath(c.drive, c.dir, c.name, c.ext)), c.expected);
}

TEST_F(PathTest, CleanPath) {
    struct Case {
        const char *path, *expected;
    };
    const Case cases[] = {
        {"c:/a//b/./c", "C:\\A\\B\\C"},
        {"a\\.\\.\\b", "A\\B"},
        {".\\a", ".\\A"},
        {"a\\.", "A\\."},
        {"\\\\\\x", "\\X"},
        {"a\\..\\b", "A\\..\\B"},
        {"m\x81nchen", "M\x9ANCHEN"},
    };
    for (const Case& c : cases) EXPECT_EQ(take(cleanPath(c.path)), c.expected) << c.path;
}

TEST_F(PathTest, FullAndResolvedPaths) {
    writeHostFile("WORK/A/x.txt", "x");
    ASSERT_EQ(dosChangeDirectory("C:\\WORK"), 0);
    struct Case {
        const char *path, *full, *resolved;
    };
    const Case cases[] = {
        {"FILE.TXT", "C:\\WORK\\FILE.TXT", "C:\\WORK\\FILE.TXT"},
        {"..", "C:\\WORK\\..", "C:\\"},
        {"", "C:\\WORK", "C:\\WORK"},
        {"a\\b", "C:\\WORK\\A\\B", "C:\\WORK\\A\\B"},
        {"\\x", "C:\\X", "C:\\X"},
        {"C:x", "C:\\WORK\\X", "C:\\WORK\\X"},
        {"C:\\a\\..", "C:\\A\\..", "C:\\"},
        {"C:\\A\\B\\..", "C:\\A\\B\\..", "C:\\A\\"},
        {"C:\\A\\.", "C:\\A\\.", "C:\\A\\"},
        {"C:\\..\\..", "C:\\..\\..", "C:\\"},
        {"C:\\A\\...\\B", "C:\\A\\...\\B", "C:\\A\\...\\B"},
        {"C:\\A\\..\\B", "C:\\A\\..\\B", "C:\\B"},
        {"C:\\A.B\\.C", "C:\\A.B\\.C", "C:\\A.B\\.C"},
        {"..\\y", "C:\\WORK\\..\\Y", "C:\\Y"},
        {"C:\\A\\", "C:\\A\\", "C:\\A\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(take(fullPath(c.path)), c.full);
        EXPECT_EQ(take(resolvePath(c.path)), c.resolved);
    }
    ASSERT_EQ(dosChangeDirectory("C:\\"), 0);
    EXPECT_EQ(take(fullPath("")), "C:\\");
    EXPECT_EQ(take(fullPath("x")), "C:\\X");
    EXPECT_EQ(take(fullPath("Q:x")), "(null)");   // no such drive
}

TEST_F(PathTest, CurrentDirectory) {
    writeHostFile("ONE/TWO/f", "");
    ASSERT_EQ(dosChangeDirectory("C:\\ONE\\TWO"), 0);
    struct Case {
        int drive;
        const char* expected;
    };
    const Case cases[] = {{'C', "C:\\ONE\\TWO"}, {'c', "C:\\ONE\\TWO"}, {3, "C:\\ONE\\TWO"},
                          {0, "C:\\ONE\\TWO"},   {'Z', "Z:\\"},        {'Q', "(null)"},
                          {33, "(null)"},        {'#', "(null)"}};
    for (const Case& c : cases) EXPECT_EQ(take(currentDirectory(c.drive)), c.expected) << c.drive;
}

TEST_F(PathTest, FileAttributes) {
    writeHostFile("plain.txt", "x");
    writeHostFile("ro.txt", "x");
    writeHostFile("hidden.com", "x");
    writeHostFile("DIR/f", "");
    std::filesystem::permissions(root / "c" / "ro.txt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    bool haveXattr = setxattr((root / "c" / "hidden.com").c_str(), "user.DOSATTRIB", "0x2", 3, 0) == 0;
    struct Case {
        const char* path;
        uint16_t expected;
    };
    const Case cases[] = {
        {"C:", ATTR_DIRECTORY},
        {"C:\\", ATTR_DIRECTORY},
        {"c:", ATTR_DIRECTORY},
        {"Q:", 0},
        {"C:\\PLAIN.TXT", ATTR_FILE | ATTR_WRITABLE},
        {"C:\\RO.TXT", ATTR_FILE},
        {"C:\\DIR", ATTR_DIRECTORY | ATTR_WRITABLE},
        {"C:\\MISSING.TXT", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(fileAttributes(c.path), c.expected) << c.path;
    if (haveXattr) {
        EXPECT_EQ(fileAttributes("C:\\HIDDEN.COM"), ATTR_FILE | ATTR_WRITABLE | ATTR_HIDDEN);
    }
}

TEST_F(PathTest, TrueNameAndSameFile) {
    writeHostFile("DIR/file.txt", "x");
    ASSERT_EQ(dosChangeDirectory("C:\\DIR"), 0);
    EXPECT_EQ(take(trueName("file.txt")), "C:\\DIR\\FILE.TXT");
    EXPECT_EQ(sameFile("file.txt", "C:\\DIR\\..\\DIR\\FILE.TXT"), 1);
    EXPECT_EQ(sameFile("file.txt", "C:\\FILE.TXT"), 0);
    EXPECT_EQ(sameFile("file.txt", "Q:\\FILE.TXT"), -1);
    EXPECT_EQ(trueName("Q:\\X"), nullptr);
    EXPECT_NE(dosLibrary.lastError, 0);
}

TEST_F(PathTest, ApplyWildcardName) {
    struct Case {
        const char *pattern, *source, *expected;
    };
    const Case cases[] = {
        {"*.BAK", "LETTER.TXT", "LETTER.BAK"},
        {"A?C.*", "XYZ.DOC", "AYC.DOC"},
        {"D:\\SAVE\\*.*", "MEMO.TXT", "D:\\SAVE\\MEMO.TXT"},
        {"??", "FILE.TXT", "FI."},
        {"PLAIN.TXT", "OTHER.DOC", "PLAIN.TXT"},
        {"*.*", "NOEXT", "NOEXT."},
        {"????????X.*", "AB.C", "ABX.C"},           // a used-up source leaves room
        {"X*", "ABCDEFGH.TXT", "XBCDEFGH."},        // a plain character moves past one too
        {"AB*", "NAMELONG.TXT", "ABMELONG."},
        {"ABCDEFG*", "123456789", "ABCDEFG8."},     // '*' fills only what still fits
        {"*.?X?", "A.BCD", "A.BXD"},
        {"?A*", "", "A."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(take(applyWildcardName(c.pattern, c.source)), c.expected) << c.pattern;
}

class SearchTest : public PathTest {
protected:
    void SetUp() override {
        PathTest::SetUp();
        dosLibrary.environmentPolicy |= ENV_RELOCATE_ON_GROW;   // room for the PATH values below
        ASSERT_NE(envSetSize(0, 1024), 0);
    }

    void setPath(const char* value) { ASSERT_EQ(setEnvVariable("PATH", value), 0); }
    // The search without a failure must not say memory ran short.
    std::string search(const char* command) {
        bool memoryShort = true;
        std::string found = take(searchExecutable(command, memoryShort));
        EXPECT_FALSE(memoryShort) << command;
        return found;
    }
};

TEST_F(SearchTest, SearchExecutable) {
    writeHostFile("WORK/foo.bat", "");
    writeHostFile("WORK/both.com", "");
    writeHostFile("WORK/both.exe", "");
    writeHostFile("WORK/SUB/tool.exe", "");
    writeHostFile("WORK/data.txt", "");
    writeHostFile("BIN/foo.com", "");
    writeHostFile("BIN/onlybin.exe", "");
    writeHostFile("BIN/both.bat", "");
    writeHostFile("OTHER/foo.exe", "");
    ASSERT_EQ(dosChangeDirectory("C:\\WORK"), 0);
    struct Case {
        const char* path;      // nullptr: PATH not set
        const char* command;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\BIN", "FOO", "FOO.BAT"},                      // the current directory first
        {"C:\\BIN;.", "FOO", "C:\\BIN\\FOO.COM"},           // "." says where it comes
        {".;C:\\BIN", "FOO", "FOO.BAT"},
        {"C:\\OTHER;.;C:\\BIN", "FOO", "C:\\OTHER\\FOO.EXE"},
        {"C:\\BIN;.x", "FOO", "FOO.BAT"},                   // ".x" is not the dot entry
        {"C:\\BIN", "BOTH", "BOTH.COM"},                    // COM before EXE in one directory
        {"C:\\BIN", "onlybin", "C:\\BIN\\ONLYBIN.EXE"},
        {";;C:\\BIN;", "ONLYBIN", "C:\\BIN\\ONLYBIN.EXE"},  // empty entries are skipped
        {"C:\\BIN", "BOTH.BAT", "C:\\BIN\\BOTH.BAT"},       // an extension: only that name
        {"C:\\BIN", "DATA.TXT", "DATA.TXT"},
        {"C:\\BIN", "FOO.", "(null)"},                      // an empty extension is exact too
        {"C:\\BIN", "SUB\\TOOL", "C:\\WORK\\SUB\\TOOL.EXE"},   // a directory: only there
        {"C:\\BIN", "SUB\\FOO", "(null)"},
        {"C:\\BIN", "C:\\BIN\\FOO", "C:\\BIN\\FOO.COM"},
        {"C:\\BIN", "C:FOO", "C:\\WORK\\FOO.BAT"},
        {nullptr, "FOO", "C:\\WORK\\FOO.BAT"},              // no PATH: the absolute current dir
        {nullptr, "ONLYBIN", "(null)"},
        {"C:\\BIN", "B?TH", "BOTH.COM"},                    // the name is a search pattern
        {"C:\\BIN", "", "(null)"},
        {"C:\\BIN", "MISSING", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path ? c.path : "no PATH") + " " + c.command);
        if (c.path) {
            setPath(c.path);
        } else {
            ASSERT_EQ(setEnvVariable("PATH", nullptr), 0);
        }
        EXPECT_EQ(search(c.command), c.expected);
        // Each allocation of the search failing in turn: the program is found all the same,
        // or memory is said to have run short; never another program or "not found".
        bool reachedTheEnd = false;
        for (unsigned long n = 1; n < 100 && !reachedTheEnd; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
            bool memoryShort = false;
            injectAllocationFailure(n);
            std::string found = take(searchExecutable(c.command, memoryShort));
            reachedTheEnd = allocationsCounted() < n;
            injectAllocationFailure(0);
            if (memoryShort) EXPECT_EQ(found, "(null)");
            else EXPECT_EQ(found, c.expected);
            EXPECT_EQ(memoryShort, !reachedTheEnd);
        }
    }
    bool memoryShort = true;
    EXPECT_EQ(searchExecutable(nullptr, memoryShort), nullptr);
    EXPECT_FALSE(memoryShort);
}

TEST_F(SearchTest, HiddenProgramsAreNotFound) {
    writeHostFile("secret.com", "");
    writeHostFile("secret.exe", "");
    if (setxattr((root / "c" / "secret.com").c_str(), "user.DOSATTRIB", "0x2", 3, 0) != 0)
        GTEST_SKIP() << "no extended attributes here";
    ASSERT_EQ(dosChangeDirectory("C:\\"), 0);
    setPath("C:\\");
    EXPECT_EQ(search("SECRET"), "SECRET.EXE");
}

TEST_F(SearchTest, DirectoriesAreNotPrograms) {
    writeHostFile("TOOL.COM/inside", "");
    writeHostFile("BIN/tool.com", "");
    ASSERT_EQ(dosChangeDirectory("C:\\"), 0);
    setPath("C:\\BIN");
    EXPECT_EQ(search("TOOL"), "C:\\BIN\\TOOL.COM");
}

}  // namespace

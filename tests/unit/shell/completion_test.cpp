// Filename completion: what the first Tab makes of the line's last word, and what the second
// Tab lists, against real directories on drive C:.
#include <string>
#include <vector>

#include "catalogue_machine.h"
#include "input/completion.h"

namespace {

class Completion : public CatalogueMachine {
protected:
    void SetUp() override {
        CatalogueMachine::SetUp();
        writeHostFile("README.TXT", "r");
        writeHostFile("AB1.TXT", "1");
        writeHostFile("AB2.TXT", "2");
        writeHostFile("GO.BAT", "@echo off");
        writeHostFile("HIDE.TXT", "h");
        writeHostFile("SYS.COM", "s");
        writeHostFile("WREN/NEST.TXT", "n");
        writeHostFile("WREN/DEEP/X.TXT", "x");
        std::filesystem::create_directory(root / "c" / "ARCH");
        std::filesystem::create_directory(root / "c" / "EMPTY");
        ASSERT_EQ(dosSetAttributes("C:\\HIDE.TXT", 0x02), 0);
        ASSERT_EQ(dosSetAttributes("C:\\SYS.COM", 0x04), 0);
        ASSERT_EQ(dosSetAttributes("C:\\ARCH", 0x30), 0);
    }

    // The line after one Tab, completed in a buffer of `size` bytes.
    std::string completed(const std::string& line, size_t size = 256) {
        std::vector<char> buffer(size + 1, '\0');
        line.copy(buffer.data(), line.size());
        completeFileName(buffer.data(), line.size(), size);
        return buffer.data();
    }
};

TEST_F(Completion, FirstTabCompletesTheLastWord) {
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        // one match: the whole name, then a blank for a file or '\' for a directory
        {"C:\\WR", "C:\\WREN\\"},
        {"copy rea", "copy readme.txt "},          // lower case after a lower-case letter
        {"copy REA", "copy README.TXT "},
        {"type C:rea", "type C:readme.txt "},       // the drive is the directory part
        {"cd wr", "cd wren\\"},
        {"dir c:\\wren\\n", "dir c:\\wren\\nest.txt "},
        // "." and ".." are never candidates, so a lone entry completes fully
        {"dir WREN\\DEEP\\", "dir WREN\\DEEP\\X.TXT "},
        {"dir WREN\\", "dir WREN\\"},
        {"dir WREN\\D", "dir WREN\\DEEP\\"},
        // several matches: as far as they agree
        {"AB", "AB"},
        {"A", "A"},
        {"type ab1", "type AB1.TXT "},             // the last character is no letter
        {"type ab1.t", "type ab1.txt "},
        // a dot in the name part searches NAME*, not NAME*.*
        {"call *.BA", "call GO.BAT "},
        {"GO.", "GO.BAT "},
        // hidden and system entries are not searched
        {"type HI", "type HI"},
        {"SY", "SY"},
        // a directory with more than the directory bit is completed as a file
        {"cd AR", "cd ARCH "},
        // tabs and other separators do not end the word; nothing matches then
        {"type\trea", "type\trea"},
        // no match at all
        {"copy QQ", "copy QQ"},
    };
    for (const Case& c : cases) EXPECT_EQ(completed(c.line), c.expected) << "line " << c.line;
}

TEST_F(Completion, AnEmptyWordSearchesTheCurrentDirectory) {
    writeHostFile("EMPTY/ONLY.TXT", "o");
    ASSERT_EQ(dosChangeDirectory("C:\\EMPTY"), 0);
    EXPECT_EQ(completed("type "), "type ONLY.TXT ");
    EXPECT_EQ(completed(""), "ONLY.TXT ");
}

TEST_F(Completion, LinesThatCannotGrowStayAsTheyWere) {
    // the completed line must fit in size - 2 characters
    EXPECT_EQ(completed("copy rea", 17), "copy rea");
    EXPECT_EQ(completed("copy rea", 18), "copy readme.txt ");
    // words beyond 124 characters are not searched at all
    std::string longWord = "x " + std::string(125, 'W');
    EXPECT_EQ(completed(longWord), longWord);
    std::string longest;
    while (longest.size() < 122) longest += ".\\";
    longest += "GO";   // 124 characters: still completed
    EXPECT_EQ(completed(longest), longest + ".BAT ");
}

TEST_F(Completion, SecondTabListsTheMatchesInColumns) {
    struct Case {
        const char* line;
        uint16_t listed;
        const char* shown;
    };
    const Case cases[] = {
        {"AB", 1, "\r\nAB1.TXT       AB2.TXT       \r\n"},
        {"dir WREN\\", 1, "\r\n[DEEP]        NEST.TXT      \r\n"},
        {"cd AR", 1, "\r\nARCH          \r\n"},
        {"dir ZZ", 0, ""},
        {"dir EMPTY\\", 0, ""},   // only "." and ".." there
        {"dir GO.", 1, "\r\nGO.BAT        \r\n"},
    };
    for (const Case& c : cases) {
        uint16_t listed = 9;
        std::string line = c.line;
        EXPECT_EQ(captureHandle(1, [&] { listed = listFileNames(line.c_str(), line.size()); }),
                  c.shown)
            << "line " << c.line;
        EXPECT_EQ(listed, c.listed) << "line " << c.line;
    }
}

TEST_F(Completion, ListingStartsANewRowAfterEveryFifthName) {
    for (const char* name : {"M1", "M2", "M3", "M4", "M5", "M6"}) writeHostFile(name, "m");
    std::string shown = captureHandle(1, [] { EXPECT_EQ(listFileNames("dir M", 5), 1); });
    EXPECT_EQ(shown, "\r\nM1            M2            M3            M4            M5            "
                     "\r\nM6            \r\n");
    std::filesystem::remove(root / "c" / "M6");
    shown = captureHandle(1, [] { EXPECT_EQ(listFileNames("dir M", 5), 1); });
    EXPECT_EQ(shown, "\r\nM1            M2            M3            M4            M5            "
                     "\r\n");
}

}  // namespace

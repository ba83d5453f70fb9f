// The batch reader on files that have settled, whose bytes it may keep from one line to the
// next: every change between lines must still show, long files read the same whether their
// bytes are kept or read afresh (lines across the reader's window, GOTO into a later part), and
// nested batch files never see each other's bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch.h"
#include "catalogue_machine.h"
#include "dos/heap.h"
#include "shell/shell_state.h"

namespace {

using Texts = std::vector<std::string>;

class SettledBatch : public CatalogueMachine {
protected:
    void TearDown() override {
        while (shell.batch.chain != nullptr) popBatchContext();
        CatalogueMachine::TearDown();
    }
    // Past the time after which a file's last change is sure to show the next one.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

    static std::string next() {
        char buffer[BATCH_LINE_SIZE];
        uint16_t echo = 0;
        char* line = readBatchLine(echo, buffer, sizeof buffer);
        return line != nullptr ? line : "<none>";
    }
    // Every line until the chain is empty.
    static Texts rest() {
        Texts lines;
        char buffer[BATCH_LINE_SIZE];
        uint16_t echo = 0;
        while (char* line = readBatchLine(echo, buffer, sizeof buffer)) lines.push_back(line);
        return lines;
    }
    std::filesystem::path host(const std::string& name) { return root / "c" / name; }
};

TEST_F(SettledBatch, ChangesBetweenLinesShow) {
    struct Case {
        const char* name;   // NAME.BAT, host name.bat
        std::string content;
        int linesBefore;
        std::function<void()> change;
        Texts expected;
        std::string errors;
    };
    const std::string three = "aaaa\r\nbbbb\r\ncccc\r\n";
    const Case cases[] = {
        {"SAME", three, 1, [this] { writeHostFile("same.bat", "aaaa\r\nBBBB\r\nCCCC\r\n"); },
         {"BBBB", "CCCC"}, ""},
        {"GROWN", three, 3,
         [this] {
             std::ofstream(host("grown.bat"), std::ios::app | std::ios::binary) << "dddd\r\n";
         },
         {"dddd"}, ""},
        {"CUT", three, 1, [this] { writeHostFile("cut.bat", "aaaa\r\n"); }, {}, ""},
        {"SWAPPED", three, 2,
         [this] {
             writeHostFile("swapped.new", "xxxx\r\nyyyy\r\nzzzz\r\nmore\r\n");
             std::filesystem::rename(host("swapped.new"), host("swapped.bat"));
         },
         {"zzzz", "more"}, ""},
        {"GONE", three, 1, [this] { std::filesystem::remove(host("gone.bat")); },
         {}, "Batchfile 'C:\\GONE.BAT' not found.\r\n"},
        {"ZEDDED", three, 1, [this] { writeHostFile("zedded.bat", "aaaa\r\n\x1a" "bbb\r\ncccc\r\n"); },
         {}, ""},
    };
    for (const Case& test : cases) {
        std::string name = test.name;
        for (char& ch : name) ch = char(std::tolower(ch));
        writeHostFile(name + ".bat", test.content);
    }
    settle();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string path = std::string("C:\\") + test.name + ".BAT";
        ASSERT_EQ(startBatchFile(path.c_str(), test.name, ""), 0);
        for (int i = 0; i < test.linesBefore; ++i) ASSERT_NE(next(), "<none>");
        test.change();
        Texts lines;
        std::string errors = captureHandle(2, [&] { lines = rest(); });
        EXPECT_EQ(lines, test.expected);
        EXPECT_EQ(errors, test.errors);
    }
}

TEST_F(SettledBatch, LongFilesReadTheSameKeptOrReadAfresh) {
    // Lines of every ending, one across the 4096th byte, a label far down, and a line of 255
    // characters at the end.
    std::string text;
    Texts expected;
    for (int i = 0; i < 81; ++i) {
        std::string line(48, char('a' + i % 26));
        text += line + "\r\n";
        expected.push_back(line);
    }
    text += std::string(38, '-') + "\r\n";   // ends at byte 4090
    expected.push_back(std::string(38, '-'));
    text += std::string(254, 'L') + "\r\n";
    expected.push_back(std::string(254, 'L'));
    for (int i = 0; i < 300; ++i) {
        std::string line = "line " + std::to_string(i);
        text += line + (i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r" : "\r\n");
        expected.push_back(line);
        if (i == 250) text += ":FAR\r\n";
    }
    text += std::string(255, 'T') + "\r\nnever\r\n";
    const std::string tooLong = "Line #385 in batchfile 'C:\\LONG.BAT' too long.\r\n";

    for (bool settled : {false, true}) {
        SCOPED_TRACE(settled ? "settled" : "fresh");
        writeHostFile("long.bat", text);
        if (settled) settle();
        ASSERT_EQ(startBatchFile("C:\\LONG.BAT", "LONG", ""), 0);
        Texts lines;
        std::string errors = captureHandle(2, [&] { lines = rest(); });
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(errors, tooLong);

        // GOTO from the top to a label in a later part, twice, and on to the end.
        ASSERT_EQ(startBatchFile("C:\\LONG.BAT", "LONG", ""), 0);
        ASSERT_EQ(next(), expected[0]);
        for (int turn = 0; turn < 2; ++turn) {
            shell.batch.chain->label = heapDuplicate("far");
            shell.batch.chain->restart = 1;
            EXPECT_EQ(next(), "line 251");
        }
        errors = captureHandle(2, [&] { lines = rest(); });
        EXPECT_EQ(lines, Texts(expected.end() - 48, expected.end()));
        EXPECT_EQ(errors, tooLong);
    }
}

TEST_F(SettledBatch, NestedFilesKeepTheirOwnBytes) {
    writeHostFile("outer.bat", "outer 1\r\nouter 2\r\nouter 3\r\n");
    writeHostFile("middle.bat", "middle 1\r\nmiddle 2\r\n");
    writeHostFile("inner.bat", "inner 1\r\ninner 2\r\n");
    settle();
    auto call = [](const char* path, const char* name) {
        ASSERT_NE(pushBatchContext(), nullptr);
        ASSERT_EQ(startBatchFile(path, name, ""), 0);
    };
    ASSERT_EQ(startBatchFile("C:\\OUTER.BAT", "OUTER", ""), 0);
    Texts lines;
    lines.push_back(next());
    call("C:\\MIDDLE.BAT", "MIDDLE");
    lines.push_back(next());
    call("C:\\INNER.BAT", "INNER");
    lines.push_back(next());
    lines.push_back(next());
    lines.push_back(next());   // inner ends, middle goes on
    lines.push_back(next());   // middle ends, outer goes on
    call("C:\\INNER.BAT", "INNER");
    for (const std::string& line : rest()) lines.push_back(line);
    EXPECT_EQ(lines, (Texts{"outer 1", "middle 1", "inner 1", "inner 2", "middle 2", "outer 2",
                            "inner 1", "inner 2", "outer 3"}));
}

}  // namespace

// Batch contexts and the line reader: line ends, skipped and label lines, labels for GOTO,
// the 254/255-character limit, Ctrl-Z, the remembered offset across edits of the file, batch
// parameters with SHIFT, and IF's comparison scanner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/batch_commands.h"
#include "catalogue_machine.h"
#include "dos/heap.h"
#include "shell/shell_state.h"

namespace {

class BatchReader : public CatalogueMachine {
protected:
    void TearDown() override {
        while (shell.batch.chain != nullptr) popBatchContext();
        CatalogueMachine::TearDown();
    }

    struct Line {
        std::string text;
        uint16_t echo;
    };
    // Every line the reader gives until the chain is empty.
    std::vector<Line> readAll() {
        std::vector<Line> lines;
        char buffer[BATCH_LINE_SIZE];
        uint16_t echo = 0;
        while (char* line = readBatchLine(echo, buffer, sizeof buffer)) lines.push_back({line, echo});
        return lines;
    }
    std::vector<std::string> textsOf(const std::vector<Line>& lines) {
        std::vector<std::string> texts;
        for (const Line& line : lines) texts.push_back(line.text);
        return texts;
    }
    void start(const char* arguments = "") {
        ASSERT_EQ(startBatchFile("C:\\TEST.BAT", "TEST", arguments), 0);
    }
};

using Texts = std::vector<std::string>;

TEST_F(BatchReader, LineEndsBlankLinesAndEcho) {
    writeHostFile("test.bat",
                  "one\r\ntwo\nthree\rfour\r\n\r\n   \r\n,;=,\r\n  five  \t\r\n@six\r\n@  seven\r\n"
                  "::comment\r\n:label\r\n\teight");
    start();
    std::vector<Line> lines = readAll();
    EXPECT_EQ(textsOf(lines),
              (Texts{"one", "two", "three", "four", "five", "six", "seven", "eight"}));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4].echo, 1);
    EXPECT_EQ(lines[5].echo, 0) << "@ lines are not echoed";
    EXPECT_EQ(lines[6].echo, 0);
    EXPECT_EQ(shell.batch.chain, nullptr);
}

TEST_F(BatchReader, EchoFollowsEchoOnAndComesBackWhenTheFileEnds) {
    writeHostFile("test.bat", "a\r\nb\r\n");
    start();
    char buffer[BATCH_LINE_SIZE];
    uint16_t echo = 9;
    ASSERT_NE(readBatchLine(echo, buffer, sizeof buffer), nullptr);
    EXPECT_EQ(echo, 1);
    shell.echoOn = 0;   // ECHO OFF in the file
    ASSERT_NE(readBatchLine(echo, buffer, sizeof buffer), nullptr);
    EXPECT_EQ(echo, 0);
    EXPECT_EQ(readBatchLine(echo, buffer, sizeof buffer), nullptr);
    EXPECT_EQ(shell.echoOn, 1) << "the echo state from before the batch file comes back";
}

TEST_F(BatchReader, ControlZEndsTheFile) {
    writeHostFile("test.bat", "one\r\ntwo\x1a three\r\nfour\r\n");
    start();
    EXPECT_EQ(textsOf(readAll()), (Texts{"one", "two"}));
}

TEST_F(BatchReader, LineOf254CharactersRunsAnd255EndsTheFile) {
    std::string ok(254, 'a'), tooLong(255, 'b');
    writeHostFile("test.bat", ok + "\r\nnext\r\n" + tooLong + "\r\nnever\r\n");
    start();
    std::string errors = captureHandle(2, [&] {
        EXPECT_EQ(textsOf(readAll()), (Texts{ok, "next"}));
    });
    EXPECT_EQ(errors, "Line #3 in batchfile 'C:\\TEST.BAT' too long.\r\n");
}

TEST_F(BatchReader, LongLastLineWithoutLineEnd) {
    writeHostFile("test.bat", std::string(254, 'a'));
    start();
    EXPECT_EQ(textsOf(readAll()), (Texts{std::string(254, 'a')}));
}

TEST_F(BatchReader, GotoLabelSearchStartsAtTheTop) {
    writeHostFile("test.bat", "first\r\n: LOOP\r\n:loopy\r\n:LOOP  rest\r\nafter\r\n");
    start();
    char buffer[BATCH_LINE_SIZE];
    uint16_t echo = 0;
    ASSERT_STREQ(readBatchLine(echo, buffer, sizeof buffer), "first");
    ASSERT_STREQ(readBatchLine(echo, buffer, sizeof buffer), "after");
    shell.batch.chain->label = heapDuplicate("Loop");
    shell.batch.chain->restart = 1;
    EXPECT_STREQ(readBatchLine(echo, buffer, sizeof buffer), "after");
    EXPECT_EQ(shell.batch.chain->label, nullptr) << "the search ends at the label";
    EXPECT_EQ(shell.batch.chain->lineNumber, 5);
}

TEST_F(BatchReader, MissingLabelEndsTheFileWithAMessage) {
    writeHostFile("test.bat", "one\r\n: LOOP\r\ntwo\r\n");
    start();
    shell.batch.chain->label = heapDuplicate("LOOP");
    std::string errors = captureHandle(2, [&] { EXPECT_TRUE(readAll().empty()); });
    EXPECT_EQ(errors, "Batchfile 'C:\\TEST.BAT' does not contain label 'LOOP'.\r\n");
}

TEST_F(BatchReader, TheNextLineComesFromTheOffsetOfWhateverFileHasTheName) {
    writeHostFile("test.bat", "aaaa\r\nbbbb\r\ncccc\r\n");
    start();
    char buffer[BATCH_LINE_SIZE];
    uint16_t echo = 0;
    ASSERT_STREQ(readBatchLine(echo, buffer, sizeof buffer), "aaaa");
    writeHostFile("test.bat", "------tail\r\nlast\r\n");   // edited between lines
    EXPECT_EQ(textsOf(readAll()), (Texts{"tail", "last"}));
}

TEST_F(BatchReader, DeletedFileEndsQuietlyOnlyAfterItsLastLine) {
    writeHostFile("test.bat", "one\r\ntwo\r\n");
    start();
    char buffer[BATCH_LINE_SIZE];
    uint16_t echo = 0;
    ASSERT_STREQ(readBatchLine(echo, buffer, sizeof buffer), "one");
    std::filesystem::remove(root / "c" / "test.bat");
    std::string errors = captureHandle(2, [&] { EXPECT_TRUE(readAll().empty()); });
    EXPECT_EQ(errors, "Batchfile 'C:\\TEST.BAT' not found.\r\n");

    writeHostFile("test.bat", "one\r\ntwo\r\n");
    start();
    ASSERT_STREQ(readBatchLine(echo, buffer, sizeof buffer), "one");
    ASSERT_STREQ(readBatchLine(echo, buffer, sizeof buffer), "two");
    std::filesystem::remove(root / "c" / "test.bat");
    errors = captureHandle(2, [&] { EXPECT_TRUE(readAll().empty()); });
    EXPECT_EQ(errors, "");
}

TEST_F(BatchReader, ChainingReplacesTheRunningFileAndCallsNest) {
    writeHostFile("test.bat", "one\r\n");
    writeHostFile("other.bat", "two\r\n");
    start();
    ASSERT_EQ(startBatchFile("C:\\OTHER.BAT", "OTHER", ""), 0);
    EXPECT_EQ(shell.batch.chain->next, nullptr) << "chaining replaces the context";
    EXPECT_EQ(textsOf(readAll()), (Texts{"two"}));

    start();
    BatchContext* outer = shell.batch.chain;
    ASSERT_NE(pushBatchContext(), nullptr);   // what CALL does first
    ASSERT_EQ(startBatchFile("C:\\OTHER.BAT", "OTHER", ""), 0);
    EXPECT_EQ(shell.batch.chain->next, outer) << "CALL's empty context is taken over";
    EXPECT_EQ(textsOf(readAll()), (Texts{"two", "one"}));
}

TEST_F(BatchReader, ParametersFollowTheShift) {
    writeHostFile("test.bat", "x\r\n");
    start("one \"two three\",four;five=six");
    const BatchContext* context = shell.batch.chain;
    struct Case {
        int16_t shift;
        int n;
        const char* value;
    };
    const Case cases[] = {
        {0, 0, "TEST"}, {0, 1, "one"}, {0, 2, "two three"}, {0, 3, "four"}, {0, 5, "six"},
        {0, 6, ""},     {0, 9, ""},    {1, 0, "one"},       {2, 0, "two three"},
        {6, 0, ""},     {-1, 1, "TEST"}, {-1, 0, ""},
    };
    for (const Case& c : cases) {
        shell.batch.chain->shift = c.shift;
        EXPECT_STREQ(batchParameter(context, c.n), c.value) << c.shift << " " << c.n;
    }
    EXPECT_EQ(batchParameter(nullptr, 1), nullptr);
    EXPECT_EQ(innermostBatchFile(), context);
}

TEST_F(BatchReader, NoMemoryLeavesTheChainAsItWas) {
    writeHostFile("test.bat", "one\r\n");
    start();
    BatchContext* running = shell.batch.chain;
    size_t freeBefore = heapFreeBytes();
    std::vector<void*> filler;
    while (void* block = heapAllocate(16)) filler.push_back(block);

    captureHandle(2, [&] {
        EXPECT_EQ(startBatchFile("C:\\OTHER.BAT", "OTHER", "x y"), 1);
        EXPECT_EQ(pushBatchContext(), nullptr);
    });
    EXPECT_EQ(shell.batch.chain, running);
    EXPECT_EQ(shell.batch.chain->next, nullptr);
    EXPECT_STREQ(shell.batch.chain->name, "C:\\TEST.BAT")
        << "a failed start leaves the running file";

    for (void* block : filler) heapFree(block);
    EXPECT_EQ(heapFreeBytes(), freeBefore) << "nothing is left allocated";
    EXPECT_EQ(textsOf(readAll()), (Texts{"one"}));
}

struct ComparisonCase {
    const char* text;
    const char* pattern;
    size_t stop;
};

TEST(FindComparisonEnd, QuotesHideThePatternAndDelimiters) {
    const ComparisonCase cases[] = {
        {"a==b", "==", 1},
        {"\"a==b\"==c", "==", 6},
        {"\"a==b", "==", 5},      // an open quote hides the rest
        {"abc", "==", 3},
        {"", "==", 0},
        {"ab cd", nullptr, 2},
        {"\"a b\" c", nullptr, 5},
        {"ab,cd", nullptr, 2},
        {"abc", nullptr, 3},
    };
    for (const ComparisonCase& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(findComparisonEnd(text.data(), c.pattern) - text.data(),
                  static_cast<ptrdiff_t>(c.stop))
            << c.text;
    }
}

}  // namespace

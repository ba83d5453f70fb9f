// Dispatch: the command table's visible order, flags and help numbers; what may follow a
// command name; quoted names and wildcards going external; drive changes; the stage limit.
#include <gtest/gtest.h>

#include <string>

#include "batch/batch.h"
#include "catalogue_machine.h"
#include "messages/resources.h"
#include "shell/dispatch.h"
#include "shell/shell_state.h"

namespace {

TEST(CommandTable, NamesFlagsAndHelpInTheirOrder) {
    struct Row {
        const char* name;
        uint16_t flags;
        uint16_t help;
    } expected[] = {
        {"ALIAS", 0, 184},    {"BEEP", 0, 185},     {"BREAK", 0, 186},   {"CALL", 6, 187},
        {"CD", 2, 188},       {"CHDIR", 2, 188},    {"CDD", 2, 189},     {"CHCP", 0, 190},
        {"CLS", 0, 191},      {"COPY", 2, 193},     {"CTTY", 0, 194},    {"DATE", 0, 195},
        {"DEL", 2, 196},      {"DIR", 2, 197},      {"DIRS", 0, 214},    {"DOSKEY", 0, 198},
        {"ECHO", 1, 200},     {"ERASE", 2, 196},    {"EXIT", 0, 201},    {"FOR", 0, 202},
        {"GOTO", 4, 203},     {"HISTORY", 0, 204},  {"IF", 0, 205},      {"LH", 2, 206},
        {"LOADFIX", 2, 207},  {"LOADHIGH", 2, 206}, {"MEMORY", 0, 229},  {"MD", 2, 208},
        {"MKDIR", 2, 208},    {"PATH", 1, 209},     {"PAUSE", 0, 210},   {"PROMPT", 0, 211},
        {"PUSHD", 2, 212},    {"POPD", 0, 213},     {"RD", 2, 215},      {"REM", 0, 216},
        {"REN", 2, 217},      {"RENAME", 2, 217},   {"RMDIR", 2, 215},   {"SET", 0, 218},
        {"SHIFT", 4, 219},    {"TIME", 0, 220},     {"TRUENAME", 2, 221}, {"TYPE", 2, 222},
        {"VER", 0, 223},      {"VERIFY", 0, 224},   {"VOL", 0, 226},     {"?", 0, 227},
        {"WHICH", 0, 228},
    };
    auto table = commandTable();
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(table[i].name, expected[i].name) << i;
        EXPECT_EQ(table[i].flags, expected[i].flags) << expected[i].name;
        EXPECT_EQ(table[i].help, expected[i].help) << expected[i].name;
        EXPECT_NE(table[i].handler, nullptr) << expected[i].name;
    }
    // Second names share the first one's handler.
    EXPECT_EQ(findCommand("CHDIR")->handler, findCommand("CD")->handler);
    EXPECT_EQ(findCommand("ERASE")->handler, findCommand("DEL")->handler);
    EXPECT_EQ(findCommand("LH")->handler, findCommand("LOADHIGH")->handler);
    EXPECT_EQ(findCommand("dir"), nullptr);
}

// A booted machine whose COMSPEC names a shell file made of the built resource blocks, so
// the messages are the catalogue's own.
class Dispatch : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        std::string blocks = builtResourceBlocks();
        ASSERT_FALSE(blocks.empty());
        writeHostFile("command.com", std::string(64, '\x90') + blocks);
        ASSERT_NE(envSetSize(0, 1024), 0);
        ASSERT_EQ(setEnvVariable("COMSPEC", "C:\\COMMAND.COM"), 0);
        freeStringsResource();
        batchChain = nullptr;
        echoOn = 1;
    }
    void TearDown() override {
        freeStringsResource();
        MachineTest::TearDown();
    }

    using Output = CapturedOutput;
    // Standard output and error of one dispatch, each through its own file.
    Output run(const std::string& line) {
        return captureOutput([&] { dispatchCommand(line.c_str()); });
    }
};

TEST_F(Dispatch, WhatMayFollowACommandName) {
    struct Case {
        const char* line;
        const char* out;
        const char* err;
    } cases[] = {
        {"ECHO hi", "hi\r\n", ""},
        {"echo hi", "hi\r\n", ""},               // names are upper-cased for the lookup
        {"ECHO.", "\r\n", ""},                   // raw text: the '.' reaches ECHO
        {"ECHO:x", "x\r\n", ""},
        {"  ,ECHO  two  ", " two  \r\n", ""},
        {"REM+", "", "Syntax error.\r\n"},       // no path flag: '+' may not follow
        {"CLS.", "", "Syntax error.\r\n"},
        {"VER/?", "", ""},                       // (help text checked below)
        {"\"ECHO\" hi", "", "Bad command or filename - \"ECHO\".\r\n"},
        {"DIR*.*", "", "Bad command or filename - \"DIR*.*\".\r\n"},
        {"nosuch arg", "", "Bad command or filename - \"NOSUCH\".\r\n"},
        {"q:", "", "Invalid drive Q:.\r\n"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        Output output = run(c.line);
        if (std::string(c.line) != "VER/?") {
            EXPECT_EQ(output.out, c.out) << c.line;
        }
        EXPECT_EQ(output.err, c.err) << c.line;
    }
}

TEST_F(Dispatch, HelpOptionShowsTheHelpTextInsteadOfRunning) {
    for (const char* line : {"VER /?", "VER/?", "REM ,/?"}) {
        Output output = run(line);
        EXPECT_EQ(output.out.find("Kelvash 0"), std::string::npos) << line;   // no banner: VER did not run
        EXPECT_FALSE(output.out.empty()) << line;
        EXPECT_EQ(output.err, "") << line;
    }
}

TEST_F(Dispatch, StageLimitIs255Characters) {
    std::string longest = "REM " + std::string(251, 'x');
    EXPECT_EQ(run(longest).err, "");
    EXPECT_EQ(run("   " + longest).err, "");   // leading delimiters do not count
    EXPECT_EQ(run(longest + "x").err, "Line too long.  Can not execute command.\r\n");
}

TEST_F(Dispatch, DriveLetterChangesTheDrive) {
    ASSERT_EQ(dosCurrentDrive(), 2);
    run("z:");
    EXPECT_EQ(dosCurrentDrive(), 25);
    run("C:");
    EXPECT_EQ(dosCurrentDrive(), 2);
}

TEST_F(Dispatch, BatchFileFoundAlongThePathStarts) {
    writeHostFile("run.bat", "ECHO x\r\n");
    run("run one");
    ASSERT_NE(batchChain, nullptr);
    EXPECT_STREQ(batchChain->typedName, "RUN");
    EXPECT_STREQ(batchParameter(batchChain, 1), "one");
    while (batchChain != nullptr) popBatchContext();
}

}  // namespace

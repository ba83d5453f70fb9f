// Dispatch: the command table as expanded from its list; what may follow a command name; quoted
// names and wildcards going external; drive changes; the stage limit.
#include <gtest/gtest.h>

#include <string>

#include "batch/batch.h"
#include "catalogue_machine.h"
#include "messages/messages.h"
#include "messages/resources.h"
#include "shell/dispatch.h"
#include "shell/shell_state.h"

namespace {

// The table is expanded from the command list: every row in the list's order, and each second
// name with the handler, flags and help of its command's own row.
TEST(CommandTable, RowsFollowTheListAndSecondNamesShareTheirCommand) {
    struct Row {
        const char* name;
        CommandHandler handler;
        bool secondName;
    };
#define LISTED_COMMAND(name, handler, flags, help) Row{name, handler, false},
#define LISTED_SECOND_NAME(name, handler) Row{name, handler, true},
    const Row listed[] = {FOR_EACH_COMMAND(LISTED_COMMAND, LISTED_SECOND_NAME)};
#undef LISTED_COMMAND
#undef LISTED_SECOND_NAME
    auto table = commandTable();
    ASSERT_EQ(table.size(), std::size(listed));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(table[i].name, listed[i].name) << i;
        EXPECT_EQ(table[i].handler, listed[i].handler) << listed[i].name;
        if (!listed[i].secondName) continue;
        size_t own = 0;
        while (own < std::size(listed) &&
               (listed[own].secondName || listed[own].handler != listed[i].handler))
            ++own;
        ASSERT_LT(own, std::size(listed)) << listed[i].name << " names no command";
        EXPECT_EQ(table[i].flags, table[own].flags) << listed[i].name;
        EXPECT_EQ(table[i].help, table[own].help) << listed[i].name;
    }
    EXPECT_EQ(findCommand("CHDIR")->handler, findCommand("CD")->handler);
    EXPECT_EQ(findCommand("ERASE")->help, MSG_HELP_DEL);
    EXPECT_EQ(findCommand("LH")->flags, COMMAND_FLAG_PATH_SUFFIX);
    EXPECT_EQ(findCommand("ECHO")->flags, COMMAND_FLAG_RAW_TEXT);
    EXPECT_EQ(findCommand("CALL")->flags, COMMAND_FLAG_PATH_SUFFIX);
    EXPECT_EQ(findCommand("dir"), nullptr);
}

// A booted machine whose COMSPEC names a shell file made of the built resource blocks, so
// the messages are the catalogue's own.
class Dispatch : public ShellMachine {
protected:
    void SetUp() override {
        ShellMachine::SetUp();
        std::string blocks = builtResourceBlocks();
        ASSERT_FALSE(blocks.empty());
        writeHostFile("command.com", std::string(64, '\x90') + blocks);
        ASSERT_NE(envSetSize(0, 1024), 0);
        ASSERT_EQ(setEnvVariable("COMSPEC", "C:\\COMMAND.COM"), 0);
        freeStringsResource();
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
    ASSERT_NE(shell.batch.chain, nullptr);
    EXPECT_STREQ(shell.batch.chain->typedName, "RUN");
    EXPECT_STREQ(batchParameter(shell.batch.chain, 1), "one");
    while (shell.batch.chain != nullptr) popBatchContext();
}

}  // namespace

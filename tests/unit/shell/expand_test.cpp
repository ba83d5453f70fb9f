// Line expansion: %% and lone percent signs, batch parameters inside and outside batch
// files, environment names in any case, ERRORLEVEL and _CWD, the 254-character limit, and
// the star that suppresses alias expansion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell_machine.h"
#include "batch/batch.h"
#include "dos/environment.h"
#include "shell/expand.h"
#include "shell/shell_state.h"

namespace {

class Expansion : public ShellMachine {
protected:
    void SetUp() override {
        ShellMachine::SetUp();
        ASSERT_NE(envSetSize(0, 1024), 0);
    }
    void TearDown() override {
        while (shell.batch.chain != nullptr) popBatchContext();
        MachineTest::TearDown();
    }

    // The expansion of text, or "<refused>".
    static std::string expand(const std::string& text) {
        std::string source = text;
        char destination[EXPANSION_BUFFER_SIZE];
        std::memset(destination, 'X', sizeof destination);
        if (!expandVariables(source.data(), destination)) return "<refused>";
        return destination;
    }
};

struct Case {
    const char* text;
    const char* expected;
};

TEST_F(Expansion, PercentSignsAndVariables) {
    ASSERT_EQ(setEnvVariable("GREETING", "hello"), 0);
    ASSERT_EQ(setEnvVariable("EMPTY", ""), 0);
    shell.errorLevel = 7;
    const Case cases[] = {
        {"ECHO 100%", "ECHO 100%"},
        {"ECHO 10% off", "ECHO 10 off"},
        {"ECHO 50%%", "ECHO 50%"},
        {"%%%%", "%%"},
        {"%1 and %9", "%1 and %9"},                 // no batch file: parameters stay as typed
        {"[%path%]", "[Z:\\]"},
        {"[%Greeting%] [%GREETING%]", "[hello] [hello]"},
        {"[%NOT_SET%]", "[]"},
        {"[%EMPTY%]", "[]"},
        {"%ErrorLevel%", "7"},
        {"%errorlevel %", "7"},                     // trailing delimiters of the name ignored
        {"%_cwd%", "C:\\"},
        {"a%b", "ab"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(expand(c.text), c.expected) << c.text;
}

TEST_F(Expansion, EnvironmentOutranksBuiltInNames) {
    ASSERT_EQ(setEnvVariable("ERRORLEVEL", "mine"), 0);
    ASSERT_EQ(setEnvVariable("_CWD", "here"), 0);
    shell.errorLevel = 3;
    EXPECT_EQ(expand("%errorlevel% %_CWD%"), "mine here");
}

TEST_F(Expansion, ErrorLevelIsUnsigned) {
    shell.errorLevel = 0xFFFE;
    EXPECT_EQ(expand("%ERRORLEVEL%"), "65534");
}

TEST_F(Expansion, BatchParametersInsideABatchFile) {
    writeHostFile("run.bat", "REM\r\n");
    ASSERT_EQ(startBatchFile("C:\\RUN.BAT", "run", " first \"two words\""), 0);
    const Case cases[] = {
        {"%0|%1|%2|%3", "run|first|two words|"},
        {"%%1", "%1"},
    };
    for (const Case& c : cases) EXPECT_EQ(expand(c.text), c.expected) << c.text;
}

TEST_F(Expansion, LimitOf254Characters) {
    EXPECT_EQ(expand(std::string(254, 'a')), std::string(254, 'a'));
    EXPECT_EQ(expand(std::string(255, 'a')), "<refused>");
    // A value is refused when it would take the line past the limit, and fits up to it.
    ASSERT_EQ(setEnvVariable("TEN", "0123456789"), 0);
    EXPECT_EQ(expand(std::string(244, 'a') + "%TEN%"), std::string(244, 'a') + "0123456789");
    EXPECT_EQ(expand(std::string(245, 'a') + "%TEN%"), "<refused>");
    EXPECT_EQ(expand(std::string(250, 'a') + "%%%%"), std::string(250, 'a') + "%%");
}

TEST_F(Expansion, LeadingStarSuppressesAliasesAndGoes) {
    const Case cases[] = {
        {"*DIR /W", "DIR /W"},
        {"  *dir", "dir"},
        {"DIR *.*", "DIR *.*"},   // no alias: the line stays
        {"", ""},
    };
    for (const Case& c : cases) {
        char line[256];
        std::strcpy(line, c.text);
        expandAliases(line, sizeof line);
        EXPECT_STREQ(line, c.expected) << c.text;
    }
}

}  // namespace

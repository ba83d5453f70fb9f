// The prompt: every $ code, the default template, and the directory text with its failure
// messages.
#include <gtest/gtest.h>

#include <string>

#include "catalogue_machine.h"
#include "dos/environment.h"
#include "dos/heap.h"
#include "input/prompt.h"
#include "kernel/clock/clock.h"

namespace {

class Prompt : public CatalogueMachine {
protected:
    void SetUp() override {
        CatalogueMachine::SetUp();
        kernel::initialiseClock(true, 1072875909, true);   // Wed 2003-12-31 13:05:09
    }
    std::string expanded(const char* templateText) {
        return captureHandle(1, [&] { expandPrompt(templateText); });
    }
};

TEST_F(Prompt, CodesTakeEitherCase) {
    struct Case {
        const char* templateText;
        const char* output;
    };
    const Case cases[] = {
        {"$P$G", "C:\\>"},
        {"$p$g", "C:\\>"},
        {"$$$_$q", "$\r\n="},
        {"$b$B$l$L$g", "||<<>"},
        {"$e[1m$h", "\x1b[1m\b"},
        {"$n:", "C:"},
        {"$v", "Kelvash"},
        {"$D", "Wed 12-31-2003"},
        {"$t", " 1:05:09 pm"},
        {"a$xb$", "ab"},          // an unknown code and a trailing $ write nothing
        {"$", ""},
        {"", ""},
        {"no codes", "no codes"},
    };
    for (const Case& c : cases) EXPECT_EQ(expanded(c.templateText), c.output) << c.templateText;
}

TEST_F(Prompt, ShowPromptUsesPromptOrTheDefault) {
    EXPECT_EQ(captureHandle(1, [] { showPrompt(); }), "C:\\>");
    ASSERT_EQ(setEnvVariable("PROMPT", "[$N]"), 0);
    EXPECT_EQ(captureHandle(1, [] { showPrompt(); }), "[C]");
}

TEST_F(Prompt, DirectoryOfADriveThatCannotBeReadIsReported) {
    char* directory = currentDirectoryReported(0);
    ASSERT_NE(directory, nullptr);
    EXPECT_STREQ(directory, "C:\\");
    heapFree(directory);

    char* missing = reinterpret_cast<char*>(1);
    std::string errors = captureHandle(2, [&] { missing = currentDirectoryReported(17); });
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(errors, "Drive Q: not responding or out of internal memory.\r\n");
}

}  // namespace

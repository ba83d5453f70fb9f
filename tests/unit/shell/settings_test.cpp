// The settings commands where their effect is not visible in a transcript: CHCP makes the
// shell read the country information again, CLS homes the cursor.
#include <gtest/gtest.h>

#include <string>

#include "catalogue_machine.h"
#include "dos/country_info.h"
#include "dos/dos_call.h"
#include "kernel/console/console.h"
#include "shell/commands.h"

namespace {

class Settings : public CatalogueMachine {};

TEST_F(Settings, ChcpMakesTheCountryInformationBeReadAgain) {
    ASSERT_EQ(refreshCountryInfo().codePage, 437);
    char line[] = " 850";
    ASSERT_EQ(commandChcp(line), 0);
    EXPECT_EQ(refreshCountryInfo().codePage, 850);
    uint16_t active = 0, system = 0;
    dosGetCodePage(active, system);
    EXPECT_EQ(active, 850);
    EXPECT_EQ(system, 437);
}

TEST_F(Settings, AFailedChcpChangesNothing) {
    ASSERT_EQ(refreshCountryInfo().codePage, 437);
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {" 999", "Failed to change current code page.\r\n"},
        {" 85O", "Syntax error. - '85O'\r\n"},
        {" 850;x", "Syntax error. - '850;x'\r\n"},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        uint16_t status = 0;
        EXPECT_EQ(captureHandle(2, [&] { status = commandChcp(line.data()); }), c.error);
        EXPECT_EQ(status, 1) << c.line;
        uint16_t active = 0, system = 0;
        dosGetCodePage(active, system);
        EXPECT_EQ(active, 437) << c.line;
    }
}

TEST_F(Settings, ClsPutsTheCursorAtTheTopLeft) {
    kernel::setCursorPosition(10, 20);
    char none[] = "";
    EXPECT_EQ(commandCls(none), 0);
    uint8_t row = 99, column = 99;
    kernel::getCursorPosition(row, column);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
}

}  // namespace

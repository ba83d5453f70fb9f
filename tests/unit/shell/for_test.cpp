// FOR: the statement parser's errors and the parts it finds.
#include <gtest/gtest.h>

#include <string>

#include "batch/for_loop.h"

namespace {

struct ParseCase {
    const char* text;   // what follows the word FOR
    uint16_t error;
    const char* variable;
    const char* set;
    const char* command;
};

std::string range(const char* start, const char* end) { return std::string(start, end); }

TEST(ForParse, ErrorsAndParts) {
    const ParseCase cases[] = {
        {"%%F IN (A B) DO ECHO %%F", FOR_OK, "%%F", "A B", "ECHO %%F"},
        {"%F in (a) do echo %F", FOR_OK, "%F", "a", "echo %F"},
        {"%%%x IN () DO X", FOR_OK, "%%%x", "", "X"},
        {"%%F,IN;(A)=DO  ECHO", FOR_OK, "%%F", "A", "ECHO"},
        {"%%F IN (\"a)b\" c) DO ECHO", FOR_OK, "%%F", "\"a)b\" c", "ECHO"},   // ) inside quotes
        {"%%F IN (a)b c) DO ECHO", FOR_OK, "%%F", "a)b c", "ECHO"},         // ) then a letter
        {"%%F IN (A) DO ECHO )", FOR_OK, "%%F", "A", "ECHO )"},
        {"F IN (A) DO ECHO", FOR_BAD_VARIABLE, nullptr, nullptr, nullptr},
        {"%% IN (A) DO ECHO", FOR_BAD_VARIABLE, nullptr, nullptr, nullptr},
        {"%1 IN (A) DO ECHO", FOR_BAD_VARIABLE, nullptr, nullptr, nullptr},
        {"%%FF IN (A) DO ECHO", FOR_BAD_VARIABLE, nullptr, nullptr, nullptr},
        {"", FOR_BAD_VARIABLE, nullptr, nullptr, nullptr},
        {"%%F (A) DO ECHO", FOR_IN_MISSING, nullptr, nullptr, nullptr},
        {"%%F INTO (A) DO ECHO", FOR_IN_MISSING, nullptr, nullptr, nullptr},
        {"%%F", FOR_IN_MISSING, nullptr, nullptr, nullptr},
        {"%%F IN A B DO ECHO", FOR_PARENTHESIS_MISSING, nullptr, nullptr, nullptr},
        {"%%F IN (A B DO ECHO", FOR_PARENTHESIS_MISSING, nullptr, nullptr, nullptr},
        {"%%F IN (\"A) DO ECHO", FOR_PARENTHESIS_MISSING, nullptr, nullptr, nullptr},
        {"%%F IN", FOR_PARENTHESIS_MISSING, nullptr, nullptr, nullptr},
        {"%%F IN (A) ECHO %%F", FOR_DO_MISSING, nullptr, nullptr, nullptr},
        {"%%F IN (A)", FOR_DO_MISSING, nullptr, nullptr, nullptr},
        {"%%F IN (A) DOECHO", FOR_DO_MISSING, nullptr, nullptr, nullptr},
        {"%%F IN (A) DO", FOR_NO_COMMAND, nullptr, nullptr, nullptr},
        {"%%F IN (A) DO  ,;", FOR_NO_COMMAND, nullptr, nullptr, nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        ForParts parts;
        ASSERT_EQ(parseFor(text.data(), parts), c.error);
        if (c.error != FOR_OK) {
            EXPECT_EQ(parts.command, nullptr) << "parts are written only on success";
            continue;
        }
        EXPECT_EQ(range(parts.variableStart, parts.variableEnd), c.variable);
        EXPECT_EQ(range(parts.setStart, parts.setEnd), c.set);
        EXPECT_EQ(*parts.setEnd, ')');
        EXPECT_STREQ(parts.command, c.command);
    }
}

}  // namespace

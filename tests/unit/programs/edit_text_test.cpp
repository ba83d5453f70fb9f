// EDIT's text alone: line ends kept as they came, inserting and erasing across lines, finding
// round the end, changing every place, and the columns tabs make.
#include <gtest/gtest.h>

#include <string>

#include "programs/edit_text.h"

using namespace kernel;

namespace {

TEST(EditText, LineEndsAreKept) {
    struct Case {
        const char* data;
        size_t lines;
    } cases[] = {
        {"", 1},
        {"one\r\ntwo\r\n", 2},
        {"one\r\ntwo", 2},
        {"one\ntwo\n", 2},
        {"\r\n\r\n", 2},
    };
    for (const Case& c : cases) {
        EditText text;
        loadText(text, c.data);
        EXPECT_EQ(text.lines.size(), c.lines) << c.data;
        EXPECT_EQ(savedText(text), c.data) << c.data;
        EXPECT_FALSE(text.changed);
    }
    EditText text;
    loadText(text, "kept\r\n\x1Agone");
    EXPECT_EQ(savedText(text), "kept\r\n");
    loadText(text, "a\r\nb\nc\r\n");   // mixed: CR LF wins
    EXPECT_EQ(savedText(text), "a\r\nb\r\nc\r\n");
}

TEST(EditText, InsertAndEraseAcrossLines) {
    EditText text;
    loadText(text, "hello world\r\n");
    TextPosition end = insertText(text, {0, 5}, ",\nbig");
    EXPECT_TRUE(text.changed);
    EXPECT_EQ(end, (TextPosition{1, 3}));
    EXPECT_EQ(savedText(text), "hello,\r\nbig world\r\n");
    EXPECT_EQ(textBetween(text, {1, 3}, {0, 2}), "llo,\nbig");
    EXPECT_EQ(eraseBetween(text, {1, 3}, {0, 2}), (TextPosition{0, 2}));
    EXPECT_EQ(savedText(text), "he world\r\n");
    insertText(text, {0, 99}, "\n");   // past the end: at the end
    EXPECT_EQ(text.lines.size(), 2u);
    eraseBetween(text, {0, 8}, {1, 0});   // a line end alone joins the lines
    EXPECT_EQ(text.lines.size(), 1u);
}

TEST(EditText, FindGoesRoundAndChangeAllCounts) {
    EditText text;
    loadText(text, "Apple pie\r\nbanana\r\napple\r\n");
    TextPosition found;
    ASSERT_TRUE(findText(text, "apple", {0, 1}, true, found));
    EXPECT_EQ(found, (TextPosition{2, 0}));
    ASSERT_TRUE(findText(text, "apple", {2, 1}, false, found));   // round to the top
    EXPECT_EQ(found, (TextPosition{0, 0}));
    EXPECT_FALSE(findText(text, "cherry", {0, 0}, false, found));
    EXPECT_EQ(changeAll(text, "an", "AN", true), 2u);
    EXPECT_EQ(text.lines[1], "bANANa");
    EXPECT_EQ(changeAll(text, "apple", "pear", false), 2u);
    EXPECT_EQ(savedText(text), "pear pie\r\nbANANa\r\npear\r\n");
}

TEST(EditText, TabsMakeScreenColumns) {
    std::string line = "a\tb\t\tc";
    EXPECT_EQ(screenColumnOf(line, 1), 1u);
    EXPECT_EQ(screenColumnOf(line, 2), 8u);
    EXPECT_EQ(screenColumnOf(line, 5), 24u);
    EXPECT_EQ(byteAtScreenColumn(line, 4), 1u);    // inside the tab
    EXPECT_EQ(byteAtScreenColumn(line, 8), 2u);
    EXPECT_EQ(byteAtScreenColumn(line, 99), line.size());
}

}  // namespace

// The command-line editor: keys go into the keyboard queue, the line comes back in the buffer,
// and what reached the screen is the host output's exact bytes (the screen is not a terminal
// here, so cursor placement writes nothing but still moves the cursor model).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_machine.h"
#include "context/context.h"
#include "input/line_editor.h"
#include "kernel/console/console.h"
#include "kernel/console/console_output.h"
#include "shell/break.h"
#include "shell/shell_state.h"

namespace {

// BIOS keys (scan code << 8 | character) for the {Name} tokens of a key script.
struct NamedKey {
    std::string_view name;
    uint16_t key;
};
constexpr NamedKey NAMED_KEYS[] = {
    {"Enter", 0x1C0D}, {"Esc", 0x011B},  {"BS", 0x0E08},   {"Tab", 0x0F09},  {"^C", 0x2E03},
    {"^A", 0x1E01},    {"F1", 0x3B00},   {"F2", 0x3C00},   {"F3", 0x3D00},   {"F5", 0x3F00},
    {"Home", 0x4700},  {"Up", 0x4800},   {"Left", 0x4B00}, {"Right", 0x4D00}, {"End", 0x4F00},
    {"Down", 0x5000},  {"Ins", 0x5200},  {"Del", 0x5300},
};

// "ab{Left}c": characters as they stand, {Name} for a named key.
std::vector<uint16_t> parseKeys(std::string_view script) {
    std::vector<uint16_t> keys;
    for (size_t i = 0; i < script.size(); ++i) {
        size_t close = script.find('}', i);
        if (script[i] == '{' && close != std::string_view::npos) {
            std::string_view name = script.substr(i + 1, close - i - 1);
            uint16_t key = 0;
            for (const NamedKey& named : NAMED_KEYS)
                if (named.name == name) key = named.key;
            EXPECT_NE(key, 0) << "unknown key {" << name << "}";
            keys.push_back(key);
            i = close;
        } else {
            keys.push_back(uint8_t(script[i]));
        }
    }
    return keys;
}

class LineEditor : public CatalogueMachine {
protected:
    void SetUp() override {
        CatalogueMachine::SetUp();
        shell.echoOn = 0;
        installCtrlBreakHandler();
        ASSERT_EQ(createContextBlock(), 0);
    }

    // The history from oldest to newest.
    void useHistory(std::initializer_list<const char*> lines) {
        contextClearTag(TAG_HISTORY);
        for (const char* line : lines) addHistoryEntry(line);
    }
    std::string historyEntry(int16_t relative) {
        char entry[256];
        return getHistoryEntry(relative, entry, sizeof entry) ? entry : "(none)";
    }

    // Runs the editor on a buffer of `size` bytes with the cursor at `start` (from 1). The
    // script's keys come first, then `bytes` as typed characters; after both the input ends.
    // Returns the line; `shown` gets the bytes written to the screen.
    std::string edit(std::string_view script, ScreenPosition start = {1, 1}, size_t size = 256,
                     const std::string& bytes = "") {
        std::vector<uint16_t> keys = parseKeys(script);
        auto* state = new kernel::KeyboardState{};
        EXPECT_LE(keys.size(), std::size(state->keys));
        for (size_t i = 0; i < keys.size() && i < std::size(state->keys); ++i) state->keys[i] = keys[i];
        state->keyCount = uint16_t(keys.size());
        bytes.copy(reinterpret_cast<char*>(state->bytes), sizeof state->bytes);
        state->byteCount = uint16_t(bytes.size());
        kernel::setKeyboardState(*state);
        delete state;
        kernel::setCursorPosition(uint8_t(start.row - 1), uint8_t(start.column - 1));

        std::vector<char> buffer(size + 1, '\x7F');
        std::fflush(stdout);
        std::string file = (root / "screen.out").string();
        int out = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        int saved = dup(1);
        dup2(out, 1);
        readCommandLine(buffer.data(), size);
        streamFlush(standardOutput);
        kernel::flushConsoleOutput();
        dup2(saved, 1);
        close(saved);
        close(out);
        std::ifstream in(file, std::ios::binary);
        shown.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        EXPECT_EQ(buffer[size], '\x7F') << "written past the buffer";
        return buffer.data();
    }

    ScreenPosition cursor() {
        uint8_t row = 0, column = 0;
        kernel::getCursorPosition(row, column);
        return {uint8_t(column + 1), uint8_t(row + 1)};
    }

    std::string shown;
};

struct EditCase {
    const char* keys;
    const char* line;
    const char* shown;
};

TEST_F(LineEditor, EditingKeys) {
    const EditCase cases[] = {
        {"dir{Enter}", "dir", "dir\r\n"},
        {"ab{BS}c{Enter}", "ac", "ab\b \bc\r\n"},
        // inside the line the rest is written again, with a blank over the old last place
        {"abc{Left}{Left}{BS}{Enter}", "bc", "abcbc \r\n"},
        {"abc{Home}{Del}{Enter}", "bc", "abcbc \r\n"},
        {"abc{Left}{Del}{Del}{Enter}", "ab", "abc \r\n"},
        {"bc{Home}a{Enter}", "abc", "bcabc\r\n"},                 // insert mode at the start
        {"abc{Home}{Ins}x{Enter}", "xbc", "abcx\r\n"},             // overstrike
        {"abc{Left}{Ins}xy{Enter}", "abxy", "abcxy\r\n"},          // overstrike runs on at the end
        {"abc{Ins}{Ins}{Home}x{Enter}", "xabc", "abcxabc\r\n"},    // back to insert
        {"abc{Esc}d{Enter}", "d", "abc   d\r\n"},
        {"abc{Home}{End}d{Enter}", "abcd", "abcabcd\r\n"},
        {"abc{Left}{Right}d{Enter}", "abcd", "abcd\r\n"},
        // keys that do nothing here: at the line's edges, and on an empty line
        {"{Left}{BS}{Del}{Home}{End}{Right}{F1}{F3}{Down}{Up}x{Enter}", "x", "x\r\n"},
        {"ab{Home}{BS}{Left}{End}{Del}{Right}{Enter}", "ab", "abab\r\n"},
        // keys the editor has no use for beep and change nothing
        {"a{F2}{^A}b{Enter}", "ab", "ab\r\n"},
        {"ab{Left}{Tab}{Enter}", "ab", "ab\r\n"},                 // Tab away from the end
        {"\xE9\xFF{Enter}", "\xE9\xFF", "\xE9\xFF\r\n"},           // characters up to 255
    };
    for (const EditCase& c : cases) {
        useHistory({});
        EXPECT_EQ(edit(c.keys), c.line) << "keys " << c.keys;
        EXPECT_EQ(shown, c.shown) << "keys " << c.keys;
    }
}

TEST_F(LineEditor, TheLineHoldsAtMostSizeLessTwoCharacters) {
    EXPECT_EQ(edit("", {1, 1}, 256, std::string(255, 'x') + "\n"), std::string(254, 'x'));
    EXPECT_EQ(shown, std::string(254, 'x') + "\r\n");
    EXPECT_EQ(edit("abcdefghij{Home}k{Enter}", {1, 1}, 10), "abcdefgh");
    EXPECT_EQ(edit("abcdefghij{Home}{Ins}k{Enter}", {1, 1}, 10), "abcdefgh");  // even overstrike
    EXPECT_EQ(edit("a{Enter}", {1, 1}, 2), "");
    // the template does not pass the limit either
    useHistory({"0123456789AB"});
    EXPECT_EQ(edit("{F3}{Enter}", {1, 1}, 10), "01234567");
    useHistory({"0123456789AB"});
    EXPECT_EQ(edit("{F1}{F1}{F1}{F1}{F1}{F1}{F1}{F1}{F1}{F1}{Enter}", {1, 1}, 10), "01234567");
}

TEST_F(LineEditor, TemplateKeysCopyFromTheNewestHistoryLine) {
    const EditCase cases[] = {
        {"di{F3}{Enter}", "dir /w", "dir /w\r\n"},
        {"{F1}{F1}{Enter}", "di", "di\r\n"},
        {"{Right}{Right}{Right}{Enter}", "dir", "dir\r\n"},   // Right at the end acts as F1
        {"xy{F1}{Enter}", "xyr", "xyr\r\n"},
        {"dxr{Home}{Right}{F1}{Enter}", "dir", "dxri\r\n"},    // F1 replaces inside the line
        {"abcdefgh{F3}{F1}{Enter}", "abcdefgh", "abcdefgh\r\n"},   // template shorter: nothing
        {"dir /w /p{Home}{F3}{Enter}", "dir /w /p", "dir /w /p\r\n"},
        // F5 makes the line the template and starts again one row lower
        {"type{F5}{F3}{Enter}", "type", "type    @type\r\n"},
    };
    for (const EditCase& c : cases) {
        useHistory({"older", "dir /w"});
        EXPECT_EQ(edit(c.keys), c.line) << "keys " << c.keys;
        EXPECT_EQ(shown, c.shown) << "keys " << c.keys;
    }
    useHistory({});
    EXPECT_EQ(edit("ab{Right}{F1}{F3}{Enter}"), "ab");   // empty history, empty template
}

TEST_F(LineEditor, UpAndDownBrowseTheHistory) {
    const EditCase cases[] = {
        {"{Up}{Enter}", "three", "three\r\n"},
        {"{Up}{Up}{Enter}", "two", "three     two\r\n"},
        {"{Up}{Up}{Down}{Enter}", "three", "three     two   three\r\n"},
        {"{Up}{Up}{Down}{Down}{Enter}", "", "three     two   three     \r\n"},
        {"{Up}{Up}{Up}{Up}{Up}{Enter}", "one", "three     two   one\r\n"},   // stops at the oldest
        {"{Down}{Down}x{Enter}", "x", "x\r\n"},                               // not browsing
        {"abc{Up}{Enter}", "three", "abc   three\r\n"},
        // the template follows: the next older line after Up, the left line after Down
        {"{Up}{Esc}{F3}{Enter}", "two", "three     two\r\n"},
        {"{Up}{Up}{Up}{Esc}{F3}{Enter}", "one", "three     two   one   one\r\n"},
        {"{Up}{Down}{F3}{Enter}", "three", "three     three\r\n"},
    };
    for (const EditCase& c : cases) {
        useHistory({"one", "two", "three"});
        EXPECT_EQ(edit(c.keys), c.line) << "keys " << c.keys;
        EXPECT_EQ(shown, c.shown) << "keys " << c.keys;
    }
}

TEST_F(LineEditor, EnterAddsNonEmptyLinesToTheHistory) {
    useHistory({"old"});
    EXPECT_EQ(edit("{Enter}"), "");
    EXPECT_EQ(historyEntry(-1), "old");
    EXPECT_EQ(historyEntry(-2), "(none)");
    EXPECT_EQ(edit("   {Enter}"), "   ");   // blanks are a line like any other
    EXPECT_EQ(historyEntry(-1), "   ");
    edit("old{Enter}");
    EXPECT_EQ(historyEntry(-1), "old");     // duplicates are kept
    EXPECT_EQ(historyEntry(-3), "old");
    EXPECT_EQ(edit("{Up}{Enter}"), "old");
    EXPECT_EQ(historyEntry(-4), "old");
}

TEST_F(LineEditor, EndOfInputEndsTheLineAsEnterWould) {
    EXPECT_EQ(edit("abc"), "abc");
    EXPECT_EQ(shown, "abc\r\n");
    EXPECT_EQ(historyEntry(-1), "abc");
    EXPECT_EQ(edit(""), "");
    EXPECT_EQ(shown, "\r\n");
    EXPECT_TRUE(kernel::keyboardInputEnded());
}

TEST_F(LineEditor, CtrlCAndEscapeClearTheLine) {
    struct Case {
        const char* keys;
        uint16_t echoBefore;
        const char* shown;
    };
    // Each Ctrl-C follows a key that writes nothing: a Ctrl-C that waits while the editor
    // echoes is taken by the console's own break check.
    const Case cases[] = {
        // Ctrl-C with echo off turns it on and shows the prompt; Esc never does
        {"ab{Left}{^C}cd{Enter}", 0, "ab  C:\\>cd\r\n"},
        {"ab{Esc}cd{Enter}", 0, "ab  cd\r\n"},
        {"ab{Left}{^C}cd{Enter}", 1, "C:\\>ab  cd\r\n"},
        {"ab{Esc}cd{Enter}", 1, "C:\\>ab  cd\r\n"},
    };
    for (const Case& c : cases) {
        shell.echoOn = c.echoBefore;
        EXPECT_EQ(edit(c.keys), "cd") << "keys " << c.keys;
        EXPECT_EQ(shown, c.shown) << "keys " << c.keys;
        bool broken = std::string(c.keys).find("^C") != std::string::npos;
        EXPECT_EQ(shell.echoOn, broken ? 1 : c.echoBefore);
        EXPECT_EQ(shell.breakCount, 0);
    }
    // the history position and the template survive the clearing
    useHistory({"one", "two"});
    EXPECT_EQ(edit("{Up}{Left}{^C}{Up}{Enter}"), "one");
}

TEST_F(LineEditor, APendingBreakCancelsTheLineAndLosesNoKeyTypedAfterIt) {
    shell.breakCount = 1;
    EXPECT_EQ(edit("xy{Enter}"), "xy");
    EXPECT_EQ(shown, "C:\\>xy\r\n");
    EXPECT_EQ(shell.echoOn, 1);
    EXPECT_EQ(shell.breakCount, 0);
}

TEST_F(LineEditor, EchoOnShowsThePromptFirst) {
    shell.echoOn = 1;
    EXPECT_EQ(edit("ver{Enter}"), "ver");
    EXPECT_EQ(shown, "C:\\>ver\r\n");
    EXPECT_EQ(shell.editOrigin.column, 5);
}

TEST_F(LineEditor, OverstrikeLastsOneLineOnly) {
    EXPECT_EQ(edit("ab{Home}{Ins}x{Enter}"), "xb");
    uint8_t start = 0, end = 0;
    kernel::getCursorShape(start, end);
    EXPECT_EQ(end - start, 1) << "the underline cursor comes back at the end of the line";
    EXPECT_EQ(edit("ab{Home}x{Enter}"), "xab");   // and the next line starts in insert mode
}

TEST_F(LineEditor, BackspaceAtColumnOneTakesTheEndOfTheRowAbove) {
    EXPECT_EQ(edit("ab{BS}{Enter}", {79, 3}), "a");
    EXPECT_EQ(shown, "ab \r\n");
    EXPECT_EQ(cursor().row, 4);   // Enter from row 3, where the blank was put
    EXPECT_EQ(edit("ab{Left}{Left}{Right}{Right}{BS}{Enter}", {79, 3}), "a");
    EXPECT_EQ(cursor().row, 4);
    // inside a wrapped line the cursor goes up too, and the rest follows it
    EXPECT_EQ(edit("abc{Left}{BS}{Enter}", {79, 3}), "ac");
    EXPECT_EQ(shown, "abcc \r\n");
    EXPECT_EQ(cursor().row, 4);
}

TEST_F(LineEditor, LinesRunningOffTheLastRowMoveTheOriginUp) {
    struct Case {
        ScreenPosition start;
        size_t typed;
        uint8_t originRow;
    };
    const Case cases[] = {
        {{70, 25}, 10, 25},    // ends in column 79: no scroll
        {{70, 25}, 11, 24},    // fills column 80: the PC wraps at once
        {{70, 25}, 90, 24},
        {{70, 24}, 20, 24},    // not on the last row
        {{1, 25}, 200, 23},    // three rows
        {{1, 1}, 254, 1},
    };
    for (const Case& c : cases) {
        edit("", c.start, 256, std::string(c.typed, 'x') + "\n");
        EXPECT_EQ(shell.editOrigin.row, c.originRow) << c.start.column << "," << c.start.row << " +"
                                               << c.typed;
        EXPECT_EQ(shell.editOrigin.column, c.start.column);
    }
    // insertion and the template grow the line as well
    edit("abcdefghi{Home}X{Enter}", {70, 25});
    EXPECT_EQ(shell.editOrigin.row, 25);
    edit("abcdefghij{Home}X{Enter}", {70, 25});
    EXPECT_EQ(shell.editOrigin.row, 24);
    useHistory({std::string(20, 'y').c_str()});
    edit("{F3}{Enter}", {70, 25});
    EXPECT_EQ(shell.editOrigin.row, 24);
}

TEST_F(LineEditor, F5StartsANewRowAndScrollsAtTheBottom) {
    EXPECT_EQ(edit("dir{F5}{F3}{Enter}", {5, 25}), "dir");
    EXPECT_EQ(shown, "dir   @\r\ndir\r\n");
    EXPECT_EQ(shell.editOrigin.row, 25);
    EXPECT_EQ(shell.editOrigin.column, 5);
    EXPECT_EQ(edit("dir{F5}{Enter}", {5, 3}), "");
    EXPECT_EQ(shown, "dir   @\r\n");
    EXPECT_EQ(shell.editOrigin.row, 4);
    EXPECT_EQ(shell.editOrigin.column, 5);
}

TEST_F(LineEditor, TabCompletesAndTabTabLists) {
    writeHostFile("README.TXT", "r");
    writeHostFile("AB1.TXT", "1");
    writeHostFile("AB2.TXT", "2");
    const EditCase cases[] = {
        {"copy rea{Tab}{Enter}", "copy readme.txt ", "copy reacopy readme.txt \r\n"},
        {"type AB{Tab}1{Enter}", "type AB1", "type ABtype AB1\r\n"},
        // completion that shortens the word blanks what is left of it
        {"type *.T{Tab}{Enter}", "type ", "type *.Ttype    \r\n"},
        {"AB{Tab}{Tab}{Enter}", "AB", "ABAB\r\nAB1.TXT       AB2.TXT       \r\nC:\\>AB\r\n"},
        {"ZZ{Tab}{Tab}{Enter}", "ZZ", "ZZZZ\r\n"},   // nothing to list: nothing shown again
    };
    for (const EditCase& c : cases) {
        EXPECT_EQ(edit(c.keys), c.line) << "keys " << c.keys;
        EXPECT_EQ(shown, c.shown) << "keys " << c.keys;
    }
    edit("AB{Tab}{Tab}{Enter}", {1, 2});
    EXPECT_EQ(shell.editOrigin.row, 4);   // below the listing, after the prompt
    EXPECT_EQ(shell.editOrigin.column, 5);
}

TEST_F(LineEditor, ClearEditLineBlanksTheShownLine) {
    char buffer[8] = "abc";
    kernel::setCursorPosition(4, 9);
    std::string out = captureHandle(1, [&] { clearEditLine(buffer, sizeof buffer, {3, 2}); });
    EXPECT_EQ(out, "   ");
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(8, '\0'));
    EXPECT_EQ(cursor().column, 3);
    EXPECT_EQ(cursor().row, 2);
}

}  // namespace

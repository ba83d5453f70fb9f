// The option scanner: option words split into name, letter, polarity and argument, the
// ill-formed ones, /? help, the list and leading-option scanners, the standard setters and
// preset options from the environment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_machine.h"
#include "dos/heap.h"
#include "messages/messages.h"
#include "messages/resources.h"
#include "options/options.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

namespace {

// One handler call as recorded. The text is copied into strings, and hasArgument keeps a null
// argument apart from an empty one: "/W" records false and "", while "/A:" records true and "".
struct Call {
    std::string name;
    char letter;
    int polarity;
    bool hasArgument;
    std::string argument;
};
std::vector<Call> calls;
// What the recording handler answers when neither letter below matches. SetUp puts it back, so a
// test may change it without restoring it.
int16_t handlerAnswer = OPTION_ACCEPTED;
char keepLetter = 0;   // the letter the recording handler answers with OPTION_KEEP
char failLetter = 0;   // the letter it refuses with message 1

int16_t recordingHandler(const char* name, char letter, int polarity, const char* argument) {
    // The call is recorded before any answer is chosen, so kept and refused options appear in
    // calls as well.
    calls.push_back({name, letter, polarity, argument != nullptr, argument ? argument : ""});
    // Zero means "no letter chosen", but it is also the letter passed for names longer than one
    // character. Without the test for 0, "/LOW" would match the idle value and be answered with
    // OPTION_KEEP.
    if (letter != 0 && letter == keepLetter) return OPTION_KEEP;
    if (letter != 0 && letter == failLetter) {
        errorInvalidSwitch(name);
        return OPTION_FAILED;
    }
    return handlerAnswer;
}

// Target of wideHandler. SetUp does not reset it, so the test that uses it clears it before each
// case.
uint16_t wide = 0;
// Knows only the letter W, in either case because letters arrive in upper case. Any other option
// is reported here before OPTION_FAILED is returned.
int16_t wideHandler(const char* name, char letter, int polarity, const char* argument) {
    if (letter == 'W') return setBooleanOption(name, polarity, argument, wide);
    errorInvalidSwitch(name);
    return OPTION_FAILED;
}

// Fixture for all the tests here. It resets the recording handler's globals before each test; wide
// and the table variables are left to the tests that use them.
class Options : public ShellMachine {
protected:
    void SetUp() override {
        ShellMachine::SetUp();
        // The shell file has to exist with its resource blocks behind the image bytes, and COMSPEC
        // then names it. The tests below compare message texts word for word.
        writeHostFile("shell.com", "image" + builtResourceBlocks());
        ASSERT_EQ(setEnvVariable("COMSPEC", "C:\\SHELL.COM"), 0);
        calls.clear();
        handlerAnswer = OPTION_ACCEPTED;
        keepLetter = failLetter = 0;
    }
    // The strings resource is released first, before the base class takes the machine down.
    void TearDown() override {
        freeStringsResource();
        MachineTest::TearDown();
    }
    // Copies the words up to the null entry that ends the list; a null list gives no words. The
    // list itself is not freed here, so the caller still has to do that.
    std::vector<std::string> words(ArgumentList list) {
        std::vector<std::string> out;
        for (int i = 0; list && list[i]; ++i) out.push_back(list[i]);
        return out;
    }
};

TEST_F(Options, OptionWordsSplitIntoTheirParts) {
    struct Case {
        const char* word;
        const char* name;
        char letter;
        int polarity;
        const char* argument;   // nullptr: none
    };
    // The sign may stand before or after the name and gives polarity -1 or 1, or 0 without one.
    // The name keeps its case while the letter is upper case, and a name of several characters has
    // letter 0. The argument starts after the first ':' or '=', so "/p=a:b" yields "a:b", and in
    // "/X-:5" the sign is taken off before the argument "5".
    const Case cases[] = {
        {"/W", "W", 'W', 0, nullptr},     {"/-w", "w", 'W', -1, nullptr},
        {"/w-", "w", 'W', -1, nullptr},   {"/+W", "W", 'W', 1, nullptr},
        {"/-W+", "W", 'W', 1, nullptr},   {"/A:HS", "A", 'A', 0, "HS"},
        {"/E=512", "E", 'E', 0, "512"},   {"/A:", "A", 'A', 0, ""},
        {"/AHS", "AHS", 0, 0, nullptr},   {"/X-:5", "X", 'X', -1, "5"},
        {"/LOW", "LOW", 0, 0, nullptr},   {"/p=a:b", "p", 'P', 0, "a:b"},
        {"/4", "4", '4', 0, nullptr},     {"/?", "?", '?', 0, nullptr},
        {"/a+=x", "a", 'A', 1, "x"},      {"/msg", "msg", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        calls.clear();
        EXPECT_EQ(parseOptionWord(recordingHandler, c.word), OPTION_ACCEPTED) << c.word;
        // This has to be an ASSERT: the checks below read calls[0], which does not exist if the
        // handler was not called.
        ASSERT_EQ(calls.size(), 1u) << c.word;
        EXPECT_EQ(calls[0].name, c.name) << c.word;
        EXPECT_EQ(calls[0].letter, c.letter) << c.word;
        EXPECT_EQ(calls[0].polarity, c.polarity) << c.word;
        EXPECT_EQ(calls[0].hasArgument, c.argument != nullptr) << c.word;
        // A std::string must not be compared with a null pointer, so the text is checked only
        // where an argument is expected.
        if (c.argument) {
            EXPECT_EQ(calls[0].argument, c.argument) << c.word;
        }
    }
}

TEST_F(Options, IllFormedWordsAreReportedWhole) {
    // A sign or separator with no name, a second sign, and the control characters 0x01 and 0x7F.
    // The message quotes the whole word including its slash, and the handler is not called.
    for (const char* word : {"/-", "/+", "/:", "/=", "/--W", "/+-", "/\x01", "/\x7f"}) {
        calls.clear();
        int16_t status = 0;
        std::string shown =
            captureHandle(2, [&] { status = parseOptionWord(recordingHandler, word); });
        EXPECT_EQ(status, OPTION_FAILED) << word;
        EXPECT_EQ(shown, "Ill-formed option: '" + std::string(word) + "'\r\n") << word;
        EXPECT_TRUE(calls.empty()) << word;
    }
}

// A lone slash is accepted without a handler call. A word that does not begin with a slash, the
// empty word included, gives -1.
TEST_F(Options, LoneSlashNonOptionsAndMissingHandler) {
    EXPECT_EQ(parseOptionWord(recordingHandler, "/"), OPTION_ACCEPTED);
    EXPECT_EQ(parseOptionWord(recordingHandler, "W"), -1);
    EXPECT_EQ(parseOptionWord(recordingHandler, ""), -1);
    EXPECT_TRUE(calls.empty());
    struct Case {
        const char* word;
        const char* shown;
    };
    // With a null handler every option is refused. The message shows only the slash and the name
    // as typed, so "/x-:5" is reported as "/x" without its sign and argument.
    const Case cases[] = {
        {"/X", "Invalid switch. - /X\r\n"},
        {"/x-:5", "Invalid switch. - /x\r\n"},
        {"/LOW=1", "Invalid switch. - /LOW\r\n"},
    };
    for (const Case& c : cases) {
        int16_t status = 0;
        EXPECT_EQ(captureHandle(2, [&] { status = parseOptionWord(nullptr, c.word); }), c.shown);
        EXPECT_EQ(status, OPTION_FAILED);
    }
}

TEST_F(Options, QuestionMarkShowsTheRunningCommandsHelp) {
    // A nonzero help message makes /? print on handle 1 and return OPTION_HELP_SHOWN without
    // reaching the handler.
    shell.currentHelpMessage = MSG_HELP_DIR;
    int16_t status = 0;
    std::string shown = captureHandle(1, [&] { status = parseOptionWord(recordingHandler, "/?"); });
    EXPECT_EQ(status, OPTION_HELP_SHOWN);
    // rfind with position 0 is a prefix test: only the first line of the help is fixed here, not
    // the text after it.
    EXPECT_EQ(shown.rfind("Displays a list of files and subdirectories in a directory.\r\n", 0), 0u);
    EXPECT_TRUE(calls.empty());
    // The scan ends there: DIR *.* /? lists nothing.
    int arguments = 0, options = 0;
    captureHandle(1, [&] {
        // The result is null although "*.*" was already read, so there is no list to free, and the
        // /W after /? is not handled.
        EXPECT_EQ(scanCommandArguments("*.* /? /W", recordingHandler, arguments, options), nullptr);
    });
    EXPECT_TRUE(calls.empty());
    // With no help message set, /? goes to the handler like any other option.
    shell.currentHelpMessage = 0;
    EXPECT_EQ(parseOptionWord(recordingHandler, "/?"), OPTION_ACCEPTED);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].letter, '?');
}

TEST_F(Options, ListScannerKeepsTheOtherWordsInOrder) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
        int options;
        std::string letters;
    };
    // A kept option stays among the words and is not counted as an option: "a /B b" gives three
    // arguments and 0 options, although the handler did see B.
    keepLetter = 'B';
    // "/W/P" is two options because a second slash starts a new one, and quotes around "/W" do not
    // turn it into a plain word. A lone "/" counts as an option but makes no handler call. Commas,
    // semicolons and equals signs part plain words, yet "/A:HS,x" stays one option.
    const Case cases[] = {
        {"/W/P", {}, 2, "WP"},
        {"a /W b /P c", {"a", "b", "c"}, 2, "WP"},
        {"\"/W\" x", {"x"}, 1, "W"},
        {"/", {}, 1, ""},
        {"a /B b", {"a", "/B", "b"}, 0, "B"},
        {"/A:HS,x", {}, 1, "A"},
        {"", {}, 0, ""},
        {"  a,b;c=d  ", {"a", "b", "c", "d"}, 0, ""},
    };
    for (const Case& c : cases) {
        calls.clear();
        // Both counts start at -1 so that a scanner which left them unwritten would fail even the
        // cases that expect 0.
        int arguments = -1, options = -1;
        ArgumentList list = scanCommandArguments(c.text, recordingHandler, arguments, options);
        ASSERT_NE(list, nullptr) << c.text;
        EXPECT_EQ(words(list), c.words) << c.text;
        EXPECT_EQ(arguments, int(c.words.size())) << c.text;
        EXPECT_EQ(options, c.options) << c.text;
        std::string letters;
        for (const Call& call : calls) letters += call.letter;
        EXPECT_EQ(letters, c.letters) << c.text;
        freeArgumentList(list);
    }
    int arguments = -1, options = -1;
    // Null text gives an empty list, not a null one; a null result is what the help and failure
    // cases return.
    ArgumentList list = scanCommandArguments(nullptr, recordingHandler, arguments, options);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(arguments, 0);
    freeArgumentList(list);
}

TEST_F(Options, ListScannerFailsWholeAndStopsAtTheBadOption) {
    failLetter = 'X';
    int arguments = 0, options = 0;
    ArgumentList list = nullptr;
    std::string shown = captureHandle(2, [&] {
        // FILE is collected and /W handled before /X is refused. The result is still null, and
        // calls holds just W and X.
        list = scanCommandArguments("FILE /W /X /P", recordingHandler, arguments, options);
    });
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(shown, "Invalid switch. - /X\r\n");
    ASSERT_EQ(calls.size(), 2u) << "/P after the failure is not handled";
    // TYPE /X FILE: no handler at all.
    shown = captureHandle(2, [&] {
        list = scanCommandArguments("/X FILE", nullptr, arguments, options);
    });
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(shown, "Invalid switch. - /X\r\n");
}

TEST_F(Options, LeadingScannerStopsAtTheFirstOtherWord) {
    failLetter = 'X';
    struct Case {
        const char* text;
        const char* rest;
        int16_t status;
        const char* names;   // the names the handler was given, each followed by '|'
    };
    // rest is where the caller's pointer ends up. Accepted options and the separators around them
    // are passed over, but a refused one is not: "/A /X rest" stops at "/X rest". Text that begins
    // with another word is left as it is, and the ill-formed "/-" fails without a handler call.
    const Case cases[] = {
        {"/A /B rest /C", "rest /C", OPTION_ACCEPTED, "A|B|"},
        {"  /A/B rest", "rest", OPTION_ACCEPTED, "A|B|"},
        {",;=/A rest", "rest", OPTION_ACCEPTED, "A|"},
        // A word that begins with a slash does not end at ',', ';' or '=': the whole tail is
        // the name of the second option.
        {"/A/B,rest", "", OPTION_ACCEPTED, "A|B,rest|"},
        {"/A=1,2 rest", "rest", OPTION_ACCEPTED, "A|"},
        {"rest /A", "rest /A", OPTION_ACCEPTED, ""},
        {"rest,/A", "rest,/A", OPTION_ACCEPTED, ""},
        {"/A /X rest", "/X rest", OPTION_FAILED, "A|X|"},
        {"/A ", "", OPTION_ACCEPTED, "A|"},
        {"", "", OPTION_ACCEPTED, ""},
        {"\"/A\" rest", "rest", OPTION_ACCEPTED, "A|"},
        {"/- rest", "/- rest", OPTION_FAILED, ""},
        {"/ rest", "rest", OPTION_ACCEPTED, ""},
    };
    for (const Case& c : cases) {
        calls.clear();
        const char* position = c.text;
        int16_t status = -1;
        // The captured text is dropped; only the status, the position and the names matter here.
        captureHandle(2, [&] { status = skipLeadingOptions(&position, recordingHandler); });
        EXPECT_EQ(status, c.status) << c.text;
        EXPECT_STREQ(position, c.rest) << c.text;
        std::string names;
        for (const Call& call : calls) names += call.name + "|";
        EXPECT_EQ(names, c.names) << c.text;
    }
    // OPTION_STOP is returned as it is, and the pointer stays on the option that caused it instead
    // of moving past it.
    handlerAnswer = OPTION_STOP;   // the shell's /C ends option reading
    char text[] = "/C dir /W";
    // A pointer to writable text, where the loop above passes a pointer to const text; the scanner
    // takes both.
    char* position = text;
    EXPECT_EQ(skipLeadingOptions(&position, recordingHandler), OPTION_STOP);
    EXPECT_STREQ(position, "/C dir /W");
    const char* none = nullptr;
    EXPECT_EQ(skipLeadingOptions(&none, recordingHandler), OPTION_ACCEPTED);
}

// The table scanner: each kind of row, long names in full or by their first letter, a count
// that a Boolean row reads as set (and leaves 1 after a refused argument), unknown options.
uint16_t tableFlag = 0, tableNumber = 0, tableCount = 0;
// Holds a heap string once a /S option has been accepted, so it is released with heapFree.
char* tableText = nullptr;
std::string actionSeen;
// Joins name and argument with '=', whichever separator was typed: "/cmd:x" becomes "cmd=x". Its
// OPTION_STOP must come back unchanged from parseOptionWord.
int16_t recordAction(const char* name, int polarity, const char* argument) {
    actionSeen = std::string(name) + (argument ? std::string("=") + argument : "");
    return OPTION_STOP;
}
// The C row also takes longer names that begin with C, as "/cmd:x" shows. The S row does not, so
// "/SWAPX" matches neither it nor SWAP and is refused. SWAP and B share one flag.
constexpr OptionRow TEST_TABLE[] = {
    {'C', OptionKind::Action, nullptr, nullptr, recordAction, nullptr, true},
    booleanWordOption("SWAP", tableFlag),
    booleanOption('B', tableFlag),
    numberOption('N', tableNumber),
    stringOption('S', tableText),
    booleanOption('Y', tableCount),
};

TEST_F(Options, TableRowsApplyByKind) {
    struct Case {
        const char* word;
        int16_t status;
        uint16_t flag, number, count;
        const char* text;     // nullptr: none
        const char* action;   // what the action saw
        const char* shown;    // standard error
    };
    // The numbers start at 0, 0 and 5 for each case, so a row that wrote to the wrong variable
    // would show. "/Y" finds 5, takes it as set and switches it to 0; "/Y:x" is refused and leaves
    // 1.
    const Case cases[] = {
        {"/B", OPTION_ACCEPTED, 1, 0, 5, nullptr, "", ""},
        {"/-b", OPTION_ACCEPTED, 0, 0, 5, nullptr, "", ""},
        {"/swap+", OPTION_ACCEPTED, 1, 0, 5, nullptr, "", ""},
        {"/N:42", OPTION_ACCEPTED, 0, 42, 5, nullptr, "", ""},
        {"/S=a b", OPTION_ACCEPTED, 0, 0, 5, "a b", "", ""},
        {"/Y", OPTION_ACCEPTED, 0, 0, 0, nullptr, "", ""},
        {"/Y:x", OPTION_FAILED, 0, 0, 1, nullptr, "", "Option 'Y' cannot have an argument\r\n"},
        {"/C", OPTION_STOP, 0, 0, 5, nullptr, "C", ""},
        {"/cmd:x", OPTION_STOP, 0, 0, 5, nullptr, "cmd=x", ""},
        {"/SWAPX", OPTION_FAILED, 0, 0, 5, nullptr, "", "Invalid switch. - /SWAPX\r\n"},
        {"/Q", OPTION_FAILED, 0, 0, 5, nullptr, "", "Invalid switch. - /Q\r\n"},
    };
    for (const Case& c : cases) {
        tableFlag = tableNumber = 0;
        tableCount = 5;
        // The string from the previous case is freed before the pointer is cleared, otherwise it
        // would be lost.
        heapFree(tableText);
        tableText = nullptr;
        actionSeen.clear();
        int16_t status = 0;
        std::string shown = captureHandle(2, [&] { status = parseOptionWord(TEST_TABLE, c.word); });
        EXPECT_EQ(status, c.status) << c.word;
        EXPECT_EQ(tableFlag, c.flag) << c.word;
        EXPECT_EQ(tableNumber, c.number) << c.word;
        EXPECT_EQ(tableCount, c.count) << c.word;
        // "-" stands for a null pointer on both sides, since a std::string cannot be built from
        // null. No case may use "-" as its real text.
        EXPECT_EQ(tableText ? std::string(tableText) : "-", c.text ? c.text : "-") << c.word;
        EXPECT_EQ(actionSeen, c.action) << c.word;
        EXPECT_EQ(shown, c.shown) << c.word;
    }
    heapFree(tableText);
    tableText = nullptr;
}

TEST_F(Options, BooleanSetter) {
    struct Case {
        uint16_t before;
        int polarity;
        const char* argument;
        int16_t status;
        uint16_t after;
    };
    // Without a sign the flag is switched: 0 becomes 1, and both 1 and 7 become 0. A sign sets the
    // value whatever it was before. Any argument, even an empty one, is refused and leaves these
    // flags unchanged.
    const Case cases[] = {
        {0, 0, nullptr, OPTION_ACCEPTED, 1}, {1, 0, nullptr, OPTION_ACCEPTED, 0},
        {7, 0, nullptr, OPTION_ACCEPTED, 0}, {1, -1, nullptr, OPTION_ACCEPTED, 0},
        {0, -1, nullptr, OPTION_ACCEPTED, 0}, {0, 1, nullptr, OPTION_ACCEPTED, 1},
        {1, 1, nullptr, OPTION_ACCEPTED, 1}, {0, 0, "", OPTION_FAILED, 0},
        {1, 1, "ON", OPTION_FAILED, 1},
    };
    for (const Case& c : cases) {
        uint16_t flag = c.before;
        std::string shown;
        int16_t status = 0;
        shown = captureHandle(2, [&] { status = setBooleanOption("P", c.polarity, c.argument, flag); });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(flag, c.after);
        // Relies on OPTION_ACCEPTED being 0: any other status expects the message.
        EXPECT_EQ(shown, c.status ? "Option 'P' cannot have an argument\r\n" : "");
    }
}

TEST_F(Options, NumberSetter) {
    struct Case {
        const char* argument;
        int16_t status;
        uint16_t after;
        const char* shown;
    };
    // Values wrap at 16 bits: 70000 - 65536 = 4464, and 65536 becomes 0. Leading zeros do not mean
    // octal, so "0012" is 12. A sign, a blank or a trailing letter is refused, and an empty
    // argument counts as a missing one.
    const Case cases[] = {
        {"512", OPTION_ACCEPTED, 512, ""},
        {"0012", OPTION_ACCEPTED, 12, ""},
        {"70000", OPTION_ACCEPTED, 4464, ""},
        {"65536", OPTION_ACCEPTED, 0, ""},
        {nullptr, OPTION_FAILED, 99, "Option 'E' must have an argument\r\n"},
        {"", OPTION_FAILED, 99, "Option 'E' must have an argument\r\n"},
        {"12A", OPTION_FAILED, 99, "Invalid number specified in 'E'\r\n"},
        {"-5", OPTION_FAILED, 99, "Invalid number specified in 'E'\r\n"},
        {" 5", OPTION_FAILED, 99, "Invalid number specified in 'E'\r\n"},
    };
    for (const Case& c : cases) {
        // No accepted case yields 99, so finding it afterwards proves that a failure left the
        // value alone.
        uint16_t value = 99;
        int16_t status = 0;
        std::string shown = captureHandle(2, [&] { status = setNumberOption("E", 0, c.argument, value); });
        EXPECT_EQ(status, c.status) << (c.argument ? c.argument : "(null)");
        EXPECT_EQ(value, c.after) << (c.argument ? c.argument : "(null)");
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(Options, StringSetter) {
    // The setter is given a heap string to replace, and the test frees only the one left at the
    // end. Unlike the number setter, it stores an empty argument and refuses only a null one.
    char* value = heapDuplicate("old");
    EXPECT_EQ(setStringOption("P", 0, "AUTO.BAT", value), OPTION_ACCEPTED);
    EXPECT_STREQ(value, "AUTO.BAT");
    EXPECT_EQ(setStringOption("P", 0, "", value), OPTION_ACCEPTED);
    EXPECT_STREQ(value, "");
    int16_t status = 0;
    EXPECT_EQ(captureHandle(2, [&] { status = setStringOption("P", 0, nullptr, value); }),
              "Option 'P' must have an argument\r\n");
    EXPECT_EQ(status, OPTION_FAILED);
    EXPECT_STREQ(value, "") << "unchanged after the failure";
    heapFree(value);
}

TEST_F(Options, PresetsApplyBeforeTheCommandLine) {
    struct Case {
        const char* preset;   // nullptr: unset
        const char* line;
        uint16_t wide;
    };
    // The preset acts first and an unsigned /W switches what it left: "/W" then "/W" goes 0, 1, 0,
    // while "/W" then "/+W" stays 1. The plain words in "x /W y" are dropped.
    const Case cases[] = {
        {"/W", "", 1},    {"/W", "/W", 0},  {"/W", "/-W", 0}, {"/W", "/+W", 1},
        {nullptr, "/W", 1}, {"x /W y", "", 1}, {"/-W", "/W", 1},
    };
    for (const Case& c : cases) {
        wide = 0;
        setEnvVariable("DIRCMD", c.preset);
        // An unset variable also returns 0, leaving wide untouched for the command line.
        ASSERT_EQ(applyPresetOptions("DIRCMD", wideHandler), 0) << c.preset;
        int arguments = 0, options = 0;
        ArgumentList list = scanCommandArguments(c.line, wideHandler, arguments, options);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(arguments, 0) << "words of the preset are not arguments";
        freeArgumentList(list);
        EXPECT_EQ(wide, c.wide) << (c.preset ? c.preset : "(unset)") << " then " << c.line;
    }
    // A refused option in the preset is reported like one on the command line, and the call
    // returns 1.
    setEnvVariable("DIRCMD", "/Q");
    int16_t status = 0;
    EXPECT_EQ(captureHandle(2, [&] { status = applyPresetOptions("DIRCMD", wideHandler); }),
              "Invalid switch. - /Q\r\n");
    EXPECT_EQ(status, 1);
}

}  // namespace

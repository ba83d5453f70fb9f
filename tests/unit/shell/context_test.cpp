// The context block: creation and its status items, numbered items and their accounting,
// eviction when the block is full, renumbering, parking around a program, and the commands
// that live on it (ALIAS, HISTORY, CD/CHDIR/CDD, PUSHD, POPD, DIRS).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_machine.h"
#include "commands/context_figures.h"
#include "context/context.h"
#include "dos/dos_memory.h"
#include "dos/environment.h"
#include "dos/far_memory.h"
#include "dos/heap.h"
#include "files/paths.h"
#include "shell/commands.h"
#include "shell/expand.h"
#include "shell/shell_state.h"

namespace {

class Context : public CatalogueMachine {
protected:
    void SetUp() override {
        CatalogueMachine::SetUp();
        ASSERT_EQ(createContextBlock(), 0);
    }
    void TearDown() override {
        restoreContext();
        CatalogueMachine::TearDown();
    }

    // Every entry of the block in order, a tag byte shown as <N> and other control bytes as
    // \xNN, entries separated by '|'.
    static std::string entries() {
        std::string text;
        uint16_t segment = shell.context.segment;
        for (uint16_t offset = 0; kernel::readByte(segment, offset) != 0;) {
            if (!text.empty()) text += '|';
            for (uint8_t ch; (ch = kernel::readByte(segment, offset)) != 0; ++offset) {
                char shown[8];
                if (ch >= FIRST_TAG && ch <= LAST_TAG && (text.empty() || text.back() == '|'))
                    std::snprintf(shown, sizeof shown, "<%u>", ch);
                else if (ch < 0x20 || ch >= 0x7F)
                    std::snprintf(shown, sizeof shown, "\\x%02X", ch);
                else
                    std::snprintf(shown, sizeof shown, "%c", ch);
                text += shown;
            }
            ++offset;
        }
        return text;
    }
    // The block's entries without the four status items creation wrote.
    static std::string items() {
        std::string all = entries();
        const std::string status = "<4>=\\x05\\x80|<7>=\\x01\\x84|<2>=\\x01\\x81|<3>=\\x01\\x81";
        EXPECT_EQ(all.substr(0, status.size()), status);
        return all.size() > status.size() ? all.substr(status.size() + 1) : "";
    }

    static const ContextTagState& state(uint8_t tag) { return *contextTagState(tag); }

    // Runs a command handler on a writable copy of text; output of both streams and status.
    struct Run {
        std::string out, err;
        uint16_t status = 0;
    };
    Run run(CommandHandler handler, const char* text) {
        Run result;
        std::string copy = text;
        uint16_t savedError = redirect(2, "C:\\ERRORS.TXT");
        result.out = captureHandle(1, [&] { result.status = handler(copy.data()); });
        streamFlush(standardError);
        dosForceDuplicate(savedError, 2);
        dosClose(savedError);
        result.err = readHostFile("errors.txt");
        dosDelete("C:\\ERRORS.TXT");
        return result;
    }
    // Points handle at a new file; returns a duplicate of what it was.
    static uint16_t redirect(uint16_t handle, const char* file) {
        uint16_t saved = 0, opened = 0;
        EXPECT_EQ(dosDuplicate(handle, saved), 0);
        EXPECT_EQ(dosCreate(file, 0, opened), 0);
        EXPECT_EQ(dosForceDuplicate(opened, handle), 0);
        dosClose(opened);
        return saved;
    }
    std::string listed(uint8_t tag, uint16_t emptyMessage) {
        return captureHandle(1, [&] { contextList(tag, emptyMessage); });
    }
    std::string errorsOf(uint16_t& status, auto action) {
        return captureHandle(2, [&] { status = action(); });
    }

    static std::string currentPath() {
        char* directory = currentDirectory(0);
        std::string text = directory ? directory : "<none>";
        heapFree(directory);
        return text;
    }
    void makeDirectories(std::initializer_list<const char*> names) {
        for (const char* name : names) std::filesystem::create_directories(root / "c" / name);
    }
};

// Creation ---------------------------------------------------------------------------------

TEST_F(Context, CreationWritesOnlyTheFourStatusItems) {
    EXPECT_EQ(entries(), "<4>=\\x05\\x80|<7>=\\x01\\x84|<2>=\\x01\\x81|<3>=\\x01\\x81");
    EXPECT_EQ(contextBlockSize(5, 1024, 256, 256), 2298u);
    EXPECT_EQ(dosBlockBytes(shell.context.segment), 2304);   // 2298 bytes in whole paragraphs
    // Each status item counts 5 bytes (tag, '=', two value bytes, NUL) against its tag.
    for (uint8_t tag : {TAG_HISTORY, TAG_DIRECTORY_STACK, TAG_BATCH_NESTING, TAG_ALIASES}) {
        EXPECT_EQ(state(tag).current, 5) << int(tag);
        EXPECT_EQ(contextItemCount(tag), 0) << int(tag);
    }
    EXPECT_EQ(state(TAG_LAST_DIRECTORY).current, 0);
    EXPECT_EQ(state(TAG_SWAP_INFO).current, 0);
}

TEST_F(Context, FiguresForMemory) {
    ContextFigures figures = contextFigures();
    EXPECT_EQ(figures.blockBytes, 2304);
    EXPECT_EQ(figures.freeBytes, 2304 - 4 * 5 - 3);
    const AreaFigures* areas[] = {&figures.aliases, &figures.history, &figures.directoryStack};
    const uint16_t limits[] = {1024, 256, 256};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(areas[i]->limit, limits[i]);
        EXPECT_EQ(areas[i]->current, 5);
        EXPECT_EQ(areas[i]->items, 0);
    }
    ASSERT_EQ(contextStore(TAG_LAST_DIRECTORY, 1, "C:\\DOS"), 0);
    figures = contextFigures();
    EXPECT_EQ(figures.lastDirectory.current, 13);   // "\x05" "0001=C:\DOS" and its NUL
    EXPECT_EQ(figures.lastDirectory.items, 1);
    shell.context.segment = 0;
    EXPECT_EQ(contextFigures().blockBytes, 0);
}

// Numbered items ---------------------------------------------------------------------------

TEST_F(Context, ItemNames) {
    struct Case {
        uint8_t tag;
        uint16_t number;
        const char* name;
    };
    const Case cases[] = {
        {TAG_HISTORY, 1, "\x02" "0001"},
        {TAG_HISTORY, 10, "\x02" "000a"},
        {TAG_DIRECTORY_STACK, 0xFFFF, "\x03" "ffff"},
        {TAG_SWAP_INFO, 0x1234, "\x06" "1234"},
        {TAG_ALIASES, 0, "\x07"},
    };
    for (const Case& c : cases) {
        char name[CONTEXT_NAME_SIZE];
        contextItemName(name, c.tag, c.number);
        EXPECT_STREQ(name, c.name) << c.number;
    }
}

TEST_F(Context, StoreFetchAndAccounting) {
    ASSERT_EQ(contextStore(TAG_SWAP_INFO, 2, "tail"), 0);
    EXPECT_EQ(state(TAG_SWAP_INFO).current, 11);
    ASSERT_EQ(contextStore(TAG_SWAP_INFO, 2, "longer tail"), 0);   // replaced in place
    EXPECT_EQ(state(TAG_SWAP_INFO).current, 18);
    ASSERT_EQ(contextStore(TAG_SWAP_INFO, 1, "C:\\P.COM"), 0);
    EXPECT_EQ(items(), "<6>0002=longer tail|<6>0001=C:\\P.COM");
    EXPECT_EQ(state(TAG_SWAP_INFO).lastNumber, 2);
    EXPECT_EQ(state(TAG_SWAP_INFO).firstNumber, 0);

    FarPointer address = contextItemAddress(TAG_SWAP_INFO, 1);
    ASSERT_FALSE(isNull(address));
    EXPECT_STREQ(reinterpret_cast<const char*>(kernel::hostAddress(address)), "C:\\P.COM");
    EXPECT_TRUE(isNull(contextItemAddress(TAG_SWAP_INFO, 3)));

    char* copy = nullptr;
    EXPECT_EQ(contextFetch(false, TAG_SWAP_INFO, 2, &copy), FETCH_FOUND);
    EXPECT_STREQ(copy, "longer tail");
    heapFree(copy);
    EXPECT_EQ(contextFetch(true, TAG_SWAP_INFO, 2, nullptr), FETCH_FOUND);
    EXPECT_EQ(state(TAG_SWAP_INFO).current, 15);
    EXPECT_EQ(contextFetch(true, TAG_SWAP_INFO, 2, nullptr), FETCH_ABSENT);
    EXPECT_EQ(contextSet(TAG_SWAP_INFO, "\x06" "0001", nullptr), 0);   // deletion
    EXPECT_EQ(state(TAG_SWAP_INFO).current, 0);
    EXPECT_EQ(contextSet(TAG_SWAP_INFO, "\x06" "0009", nullptr), 0);   // nothing to delete
    EXPECT_EQ(items(), "");
}

TEST_F(Context, FetchWithoutHeapKeepsTheItem) {
    const std::string value(200, 'k');
    ASSERT_EQ(contextPush(TAG_DIRECTORY_STACK, value.c_str()), 0);
    heapFree(fetchMessage(MSG_OUT_OF_MEMORY));   // the catalogue is in memory before the heap runs short
    // Leave the heap too short for the value but long enough for the message.
    std::vector<void*> taken;
    while (void* block = heapAllocate(256)) taken.push_back(block);
    while (void* block = heapAllocate(16)) taken.push_back(block);
    for (int i = 0; i < 2; ++i) {
        heapFree(taken.back());
        taken.pop_back();
    }
    char* copy = nullptr;
    EXPECT_EQ(contextFetch(true, TAG_DIRECTORY_STACK, 1, &copy), FETCH_NO_MEMORY);
    uint16_t popped = 9;
    std::string errors = errorsOf(popped, [&] { return contextPop(TAG_DIRECTORY_STACK, &copy); });
    for (void* block : taken) heapFree(block);
    EXPECT_EQ(popped, 0);
    EXPECT_EQ(errors, "Out of memory error.\r\n");
    EXPECT_EQ(items(), "<3>0001=" + value);
    EXPECT_EQ(contextItemCount(TAG_DIRECTORY_STACK), 1);
}

TEST_F(Context, RelativeNumbers) {
    ASSERT_EQ(contextPush(TAG_HISTORY, "only"), 0);
    EXPECT_EQ(contextRelative(TAG_HISTORY, -1), 1);
    EXPECT_EQ(contextRelative(TAG_HISTORY, -2), NO_ITEM);
    char line[16];
    EXPECT_EQ(getHistoryEntry(-2, line, sizeof line), 0);

    ASSERT_EQ(contextPush(TAG_HISTORY, "second"), 0);
    ASSERT_EQ(contextPush(TAG_HISTORY, "third"), 0);
    struct Case {
        int16_t relative;
        uint16_t number;
    };
    const Case cases[] = {{0, 4}, {-1, 3}, {-3, 1}, {-4, NO_ITEM}, {2, 2}, {7, 7}};
    for (const Case& c : cases) EXPECT_EQ(contextRelative(TAG_HISTORY, c.relative), c.number)
                                    << c.relative;
    ASSERT_EQ(getHistoryEntry(-1, line, sizeof line), 1);
    EXPECT_STREQ(line, "third");
    ASSERT_EQ(getHistoryEntry(2, line, sizeof line), 1);
    EXPECT_STREQ(line, "second");
    ASSERT_EQ(getHistoryEntry(-2, line, 4), 1);   // cut to size - 1 characters
    EXPECT_STREQ(line, "sec");
    EXPECT_EQ(getHistoryEntry(0, line, sizeof line), 0);
}

TEST_F(Context, ListingShowsHexNumbersAndTheCount) {
    EXPECT_EQ(listed(TAG_HISTORY, 37), "Command line history empty.\r\n");
    for (const char* line : {"dir", "cd \\", "ver"}) addHistoryEntry(line);
    EXPECT_EQ(listed(TAG_HISTORY, 37),
              "0001=dir\r\n0002=cd \\\r\n0003=ver\r\n3 items displayed.\r\n");
    for (int i = 4; i <= 10; ++i) addHistoryEntry("x");
    std::string listing = listed(TAG_HISTORY, 37);
    EXPECT_NE(listing.find("\r\n0009=x\r\n000a=x\r\n10 items displayed.\r\n"), std::string::npos)
        << listing;
}

TEST_F(Context, PopTakesTheNewestAndSkipsMissingNumbers) {
    for (const char* d : {"C:\\ONE", "C:\\TWO", "C:\\THREE"}) contextPush(TAG_DIRECTORY_STACK, d);
    ASSERT_EQ(contextFetch(true, TAG_DIRECTORY_STACK, 3, nullptr), FETCH_FOUND);
    const char* expected[] = {"C:\\TWO", "C:\\ONE"};
    for (const char* want : expected) {
        char* value = nullptr;
        ASSERT_EQ(contextPop(TAG_DIRECTORY_STACK, &value), 1);
        EXPECT_STREQ(value, want);
        heapFree(value);
    }
    char* value = nullptr;
    EXPECT_EQ(contextPop(TAG_DIRECTORY_STACK, &value), 0);
    EXPECT_EQ(value, nullptr);
    // The empty tag was cleared: its status item's bytes are no longer counted.
    EXPECT_EQ(state(TAG_DIRECTORY_STACK).current, 0);
    EXPECT_EQ(state(TAG_DIRECTORY_STACK).lastNumber, 0);
    EXPECT_EQ(items(), "");
}

TEST_F(Context, ClearingATagLeavesEverythingElse) {
    ASSERT_EQ(contextSet(TAG_ALIASES, "LL", "dir /w"), 0);
    contextPush(TAG_HISTORY, "one");
    contextPush(TAG_DIRECTORY_STACK, "C:\\A");
    contextPush(TAG_HISTORY, "two");
    contextPush(TAG_DIRECTORY_STACK, "C:\\B");
    contextClearTag(TAG_DIRECTORY_STACK);
    EXPECT_EQ(items(), "LL=dir /w|<2>0001=one|<2>0002=two");
    EXPECT_EQ(contextItemCount(TAG_DIRECTORY_STACK), 0);
    EXPECT_EQ(state(TAG_HISTORY).lastNumber, 2);
}

TEST_F(Context, PushRenumbersWhenTheNumbersRunOut) {
    ASSERT_EQ(contextStore(TAG_DIRECTORY_STACK, 65533, "C:\\OLD"), 0);
    ASSERT_EQ(contextStore(TAG_DIRECTORY_STACK, 65534, "C:\\MID"), 0);
    ASSERT_EQ(contextStore(TAG_DIRECTORY_STACK, 65535, "C:\\NEW"), 0);
    ASSERT_EQ(contextPush(TAG_DIRECTORY_STACK, "C:\\NEXT"), 0);
    EXPECT_EQ(items(), "<3>0001=C:\\OLD|<3>0002=C:\\MID|<3>0003=C:\\NEW|<3>0004=C:\\NEXT");
    EXPECT_EQ(state(TAG_DIRECTORY_STACK).firstNumber, 0);
    EXPECT_EQ(state(TAG_DIRECTORY_STACK).lastNumber, 4);
}

// A full block -----------------------------------------------------------------------------

// A value that makes a numbered item's entry exactly `bytes` long.
std::string valueForEntry(size_t bytes) { return std::string(bytes - 7, 'v'); }

TEST_F(Context, AliasesStopAtTheirLimitEvenWithRoom) {
    // The status item's 5 bytes leave 1019 for aliases.
    std::string value(1019 - 4, 'a');   // "AB=" + value + NUL
    ASSERT_EQ(contextSet(TAG_ALIASES, "AB", value.c_str()), 0);
    EXPECT_EQ(state(TAG_ALIASES).current, 1024);
    std::string before = entries();
    uint16_t status = 0;
    EXPECT_EQ(errorsOf(status, [] { return contextSet(TAG_ALIASES, "C", "x"); }),
              "Out of alias space.\r\n");
    EXPECT_EQ(status, CONTEXT_FAILED);
    EXPECT_EQ(entries(), before);
    EXPECT_GT(envBytesFree(shell.context.segment), 1000);
    // Shrinking or removing an alias is always possible.
    EXPECT_EQ(contextSet(TAG_ALIASES, "AB", "short"), 0);
    EXPECT_EQ(state(TAG_ALIASES).current, 5 + 9);
    EXPECT_EQ(contextSet(TAG_ALIASES, "AB", nullptr), 0);
    EXPECT_EQ(state(TAG_ALIASES).current, 5);
}

TEST_F(Context, HistoryGrowsPastItsLimitThenGivesUpItsOldestLines) {
    const std::string line = valueForEntry(107);
    int pushed = 0;
    while (envBytesFree(shell.context.segment) >= 107) {
        ASSERT_EQ(contextPush(TAG_HISTORY, line.c_str()), 0);
        ++pushed;
    }
    EXPECT_GT(state(TAG_HISTORY).current, 256);
    EXPECT_EQ(contextItemCount(TAG_HISTORY), pushed);
    const std::string newest(100, 'n');
    ASSERT_EQ(contextPush(TAG_HISTORY, newest.c_str()), 0);
    EXPECT_EQ(state(TAG_HISTORY).firstNumber, 1);
    EXPECT_EQ(contextFetch(false, TAG_HISTORY, 1, nullptr), FETCH_ABSENT);
    EXPECT_EQ(contextFetch(false, TAG_HISTORY, 2, nullptr), FETCH_FOUND);
    char text[128];
    ASSERT_EQ(getHistoryEntry(-1, text, sizeof text), 1);
    EXPECT_EQ(text, newest);
    EXPECT_EQ(contextItemCount(TAG_HISTORY), pushed);
}

TEST_F(Context, TheAreaMoreOverItsLimitGivesUpFirst) {
    const std::string entry = valueForEntry(107);
    for (int i = 0; i < 15; ++i) ASSERT_EQ(contextPush(TAG_DIRECTORY_STACK, entry.c_str()), 0);
    while (envBytesFree(shell.context.segment) >= 107)
        ASSERT_EQ(contextPush(TAG_HISTORY, entry.c_str()), 0);
    uint16_t historyItems = contextItemCount(TAG_HISTORY);
    ASSERT_GT(state(TAG_HISTORY).current, 256);
    ASSERT_GT(state(TAG_DIRECTORY_STACK).current, state(TAG_HISTORY).current);
    ASSERT_EQ(contextPush(TAG_HISTORY, entry.c_str()), 0);
    EXPECT_EQ(state(TAG_DIRECTORY_STACK).firstNumber, 1);   // the stack gave up its oldest
    EXPECT_EQ(state(TAG_HISTORY).firstNumber, 0);
    EXPECT_EQ(contextItemCount(TAG_HISTORY), historyItems + 1);
}

TEST_F(Context, AFullBlockWithAreasWithinTheirLimitsRefuses) {
    std::string aliasValue(1019 - 4, 'a');
    ASSERT_EQ(contextSet(TAG_ALIASES, "AB", aliasValue.c_str()), 0);
    ASSERT_EQ(contextPush(TAG_HISTORY, valueForEntry(100).c_str()), 0);   // within 256
    // The swap information is never evicted; let it take all but 50 bytes.
    uint16_t free = envBytesFree(shell.context.segment);
    ASSERT_EQ(contextStore(TAG_SWAP_INFO, 1, valueForEntry(free - 50).c_str()), 0);
    std::string before = entries();
    uint16_t status = 0;
    EXPECT_EQ(errorsOf(status, [&] { return contextPush(TAG_HISTORY, valueForEntry(60).c_str()); }),
              "Context out of memory.\r\n"
              "If this error persists, consider to increase some internal buffer,\r\n"
              "such as history, direcory stack etc.\r\n");
    EXPECT_EQ(status, CONTEXT_FAILED);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(contextItemCount(TAG_HISTORY), 1);
}

TEST_F(Context, ReplacingAnItemMayUseTheLastFreeByte) {
    ASSERT_EQ(contextPush(TAG_HISTORY, valueForEntry(300).c_str()), 0);   // over its limit
    ASSERT_EQ(contextStore(TAG_SWAP_INFO, 1, "x"), 0);
    uint16_t free = envBytesFree(shell.context.segment);
    // Growing item 1 of tag 6 by exactly the free bytes needs the history line evicted.
    ASSERT_EQ(contextStore(TAG_SWAP_INFO, 1, std::string(1 + free, 'y').c_str()), 0);
    EXPECT_EQ(contextItemCount(TAG_HISTORY), 0);
}

TEST_F(Context, NoBlockMeansNothingIsStored) {
    shell.context.segment = 0;
    EXPECT_EQ(contextSet(TAG_ALIASES, "A", "b"), CONTEXT_MISSING);
    EXPECT_EQ(contextPush(TAG_HISTORY, "x"), CONTEXT_MISSING);
    EXPECT_EQ(contextFetch(false, TAG_HISTORY, 1, nullptr), FETCH_ABSENT);
    EXPECT_EQ(findAliasDefinition("A"), nullptr);
    Run alias = run(commandAlias, "a=b");
    EXPECT_EQ(alias.status, CONTEXT_MISSING);
}

// Parking ----------------------------------------------------------------------------------

TEST_F(Context, ParkedBlockComesBackWhole) {
    ASSERT_EQ(contextSet(TAG_ALIASES, "LL", "dir /w"), 0);
    addHistoryEntry("ver");
    std::string before = entries();
    uint16_t oldSegment = shell.context.segment;
    size_t heapBefore = heapFreeBytes();
    parkContext();
    ASSERT_TRUE(contextParked());
    EXPECT_LT(heapFreeBytes(), heapBefore);
    EXPECT_EQ(mcbOwner(uint16_t(oldSegment - 1)), 0);   // the DOS block is free for the program
    // Something the program leaves behind may take the old place.
    uint16_t squatter = allocateDosMemory(bytesToParagraphs(2304), 2);
    restoreContext();
    EXPECT_FALSE(contextParked());
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(heapFreeBytes(), heapBefore);
    if (squatter != 0) {
        EXPECT_NE(shell.context.segment, squatter);
    }
    EXPECT_STREQ(findAliasDefinition("LL"), "dir /w");
}

TEST_F(Context, ParkingStaysOffWhenSwitchedOffOrTheHeapIsShort) {
    uint16_t segment = shell.context.segment;
    shell.context.parkDuringExec = 0;
    parkContext();
    EXPECT_FALSE(contextParked());
    shell.context.parkDuringExec = 1;
    std::vector<void*> taken;
    while (void* block = heapAllocate(512)) taken.push_back(block);
    parkContext();
    for (void* block : taken) heapFree(block);
    EXPECT_FALSE(contextParked());
    EXPECT_EQ(shell.context.segment, segment);
    EXPECT_NE(mcbOwner(uint16_t(segment - 1)), 0);
    restoreContext();   // nothing parked: nothing happens
    EXPECT_EQ(shell.context.segment, segment);
}

// ALIAS ------------------------------------------------------------------------------------

TEST_F(Context, AliasDefinitions) {
    struct Case {
        const char* text;
        uint16_t status;
        const char* errors;
        const char* aliases;   // the listing afterwards, one NAME=value per line
    };
    const Case cases[] = {
        {"ll=dir /w", 0, "", "LL=dir /w\r\n"},
        {"  ls  =   dir   /b  ", 0, "", "LL=dir /w\r\nLS=dir   /b\r\n"},
        {"Ll=dir /p", 0, "", "LL=dir /p\r\nLS=dir   /b\r\n"},   // redefined in its place
        {"LS=", 0, "", "LL=dir /p\r\n"},
        {"ls=   ", 0, "", "LL=dir /p\r\n"},                       // removing again is silent
        {"=dir", 1, "Syntax error.\r\n", "LL=dir /p\r\n"},
        {"dir", 1, "Syntax error.\r\n", "LL=dir /p\r\n"},
        {"a b=x", 1, "Invalid alias name 'a b'.\r\n", "LL=dir /p\r\n"},
        {"a|b=x", 1, "Invalid alias name 'a|b'.\r\n", "LL=dir /p\r\n"},
        {"/x a=b", 1, "Invalid switch. - /x\r\n", "LL=dir /p\r\n"},
        {"go=cd \\ && dir", 0, "", "LL=dir /p\r\nGO=cd \\ && dir\r\n"},
    };
    for (const Case& c : cases) {
        Run result = run(commandAlias, c.text);
        EXPECT_EQ(result.status, c.status) << c.text;
        EXPECT_EQ(result.err, c.errors) << c.text;
        EXPECT_EQ(result.out, "") << c.text;
        EXPECT_EQ(run(commandAlias, "").out, c.aliases) << c.text;
    }
}

TEST_F(Context, AliasListingShowsOnlyAliases) {
    EXPECT_EQ(run(commandAlias, "").out, "");
    addHistoryEntry("history line");
    contextPush(TAG_DIRECTORY_STACK, "C:\\STACKED");
    saveLastDirectory();
    ASSERT_EQ(run(commandAlias, "x=y").status, 0);
    Run listing = run(commandAlias, "   ");
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.out, "X=y\r\n");
}

TEST_F(Context, AliasLookupIgnoresCase) {
    ASSERT_EQ(run(commandAlias, "dir=dir /w").status, 0);
    EXPECT_STREQ(findAliasDefinition("DIR"), "dir /w");
    EXPECT_NE(findAlias("dir"), 0xFFFF);
    EXPECT_EQ(findAlias("DI"), 0xFFFF);
    EXPECT_EQ(findAliasDefinition("\x02" "0001"), nullptr);   // numbered items are no aliases

    char line[256] = "dir *.txt";
    expandAliases(line, sizeof line);
    EXPECT_STREQ(line, "dir /w *.txt");   // expanded once, not again
    char starred[256] = "*dir";
    expandAliases(starred, sizeof starred);
    EXPECT_STREQ(starred, "dir");
}

TEST_F(Context, AliasSpaceRunsOut) {
    std::string text = "A=" + std::string(1019 - 3, 'x');
    ASSERT_EQ(run(commandAlias, text.c_str()).status, 0);
    Run more = run(commandAlias, "B=y");
    EXPECT_EQ(more.status, 4);
    EXPECT_EQ(more.err, "Out of alias space.\r\n");
}

// HISTORY ----------------------------------------------------------------------------------

TEST_F(Context, HistorySizes) {
    struct Case {
        const char* text;
        uint16_t status;
        const char* out;
        const char* err;
    };
    const char* notYet = "HISTORY: To change to size of the history is not implemented, yet\r\n";
    const Case cases[] = {
        {"100", 1, "", "Invalid history size '100'.\r\n"},
        {"255", 1, "", "Invalid history size '255'.\r\n"},
        {"40000", 1, "", "Invalid history size '40000'.\r\n"},
        {"32769", 1, "", "Invalid history size '32769'.\r\n"},
        {"abc", 1, "", "Invalid history size 'abc'.\r\n"},
        {"-512", 1, "", "Invalid history size '-512'.\r\n"},
        {"99999999999", 1, "", "Invalid history size '99999999999'.\r\n"},
        {"256", 0, notYet, ""},
        {"512", 0, notYet, ""},
        {"32768", 0, notYet, ""},
        {"+1024x", 0, notYet, ""},
    };
    for (const Case& c : cases) {
        Run result = run(commandHistory, c.text);
        EXPECT_EQ(result.status, c.status) << c.text;
        EXPECT_EQ(result.out, c.out) << c.text;
        EXPECT_EQ(result.err, c.err) << c.text;
    }
    EXPECT_EQ(state(TAG_HISTORY).limit, 256);
}

TEST_F(Context, HistoryListsTheTypedLines) {
    EXPECT_EQ(run(commandHistory, "").out, "Command line history empty.\r\n");
    addHistoryEntry("echo one");
    addHistoryEntry("history");
    Run result = run(commandHistory, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "0001=echo one\r\n0002=history\r\n2 items displayed.\r\n");
}

// CD, CHDIR and CDD ------------------------------------------------------------------------

TEST_F(Context, ChangeDirectorySteps) {
    makeDirectories({"a", "b", "dos/sub"});
    struct Step {
        CommandHandler command;
        const char* text;
        const char* out;
        const char* err;
        uint16_t status;
        const char* after;   // the current directory afterwards
    };
    const Step steps[] = {
        {commandCd, "", "C:\\\r\n", "", 0, "C:\\"},
        {commandCd, "a", "", "", 0, "C:\\A"},
        {commandCd, "", "C:\\A\r\n", "", 0, "C:\\A"},
        {commandCd, "\\b", "", "", 0, "C:\\B"},
        {commandCd, "-", "", "", 0, "C:\\A"},
        {commandCd, "-", "", "", 0, "C:\\B"},
        {commandCd, "\\", "", "", 0, "C:\\"},
        {commandCd, "dos\\sub\\\\", "", "", 0, "C:\\DOS\\SUB"},   // trailing backslashes go
        {commandCd, "..", "", "", 0, "C:\\DOS"},
        {commandCd, "C:\\", "", "", 0, "C:\\"},
        {commandCd, "C:", "C:\\\r\n", "", 0, "C:\\"},
        {commandCd, "\"dos\"", "", "", 0, "C:\\DOS"},
        {commandCd, "a b", "", "Syntax error.\r\n", 1, "C:\\DOS"},
        {commandCd, "/X", "", "Invalid switch. - /X\r\n", 1, "C:\\DOS"},
        {commandCd, "nope", "", "CHDIR failed for 'nope'.\r\n", 1, "C:\\DOS"},
        {commandCdd, "nope\\", "", "CDD failed for 'nope'.\r\n", 1, "C:\\DOS"},
        {commandCdd, "Q:\\", "", "Invalid drive Q:.\r\n", 1, "C:\\DOS"},
        {commandCd, "Q:", "", "Drive Q: not responding or out of internal memory.\r\n", 1, "C:\\DOS"},
        {commandCdd, "c:\\a", "", "", 0, "C:\\A"},
        {commandCdd, "C:", "", "", 0, "C:\\A"},
        {commandCd, "-", "", "", 0, "C:\\A"},   // the drive-only CDD remembered C:\A
    };
    for (const Step& s : steps) {
        Run result = run(s.command, s.text);
        EXPECT_EQ(result.out, s.out) << s.text;
        EXPECT_EQ(result.err, s.err) << s.text;
        EXPECT_EQ(result.status, s.status) << s.text;
        EXPECT_EQ(currentPath(), s.after) << s.text;
    }
}

TEST_F(Context, BackWithoutAnEarlierChangeStaysPut) {
    makeDirectories({"work"});
    ASSERT_EQ(dosChangeDirectory("C:\\WORK"), 0);
    for (int i = 0; i < 2; ++i) {
        Run result = run(commandCd, "-");
        EXPECT_EQ(result.out + result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(currentPath(), "C:\\WORK");
    }
    char* last = getLastDirectory();
    EXPECT_STREQ(last, "C:\\WORK");
    heapFree(last);
}

TEST_F(Context, AFailedChangeStillRemembersWhereItWas) {
    makeDirectories({"a", "b"});
    run(commandCd, "\\a");
    run(commandCd, "\\b");
    EXPECT_EQ(run(commandCd, "\\missing").status, 1);
    run(commandCd, "-");
    EXPECT_EQ(currentPath(), "C:\\B");
}

// PUSHD, POPD and DIRS ---------------------------------------------------------------------

TEST_F(Context, DirectoryStack) {
    makeDirectories({"x", "y"});
    struct Step {
        CommandHandler command;
        const char* text;
        const char* out;
        const char* err;
        const char* after;
    };
    const Step steps[] = {
        {commandDirs, "", "Directory stack empty.\r\n", "", "C:\\"},
        {commandPushd, "\\x", "", "", "C:\\X"},
        {commandPushd, "", "", "", "C:\\X"},
        {commandPushd, "c:\\y", "", "", "C:\\Y"},
        {commandDirs, "", "0001=C:\\\r\n0002=C:\\X\r\n0003=C:\\X\r\n3 items displayed.\r\n", "",
         "C:\\Y"},
        {commandPopd, "", "", "", "C:\\X"},
        {commandPopd, "", "", "", "C:\\X"},
        {commandPopd, "", "", "", "C:\\"},
        {commandPopd, "", "Directory stack empty.\r\n", "", "C:\\"},
        {commandPushd, "missing", "", "CDD failed for 'missing'.\r\n", "C:\\"},
        {commandPushd, "\\y", "", "", "C:\\Y"},
        {commandPopd, "*", "", "", "C:\\Y"},
        {commandDirs, "", "Directory stack empty.\r\n", "", "C:\\Y"},
    };
    for (const Step& s : steps) {
        Run result = run(s.command, s.text);
        EXPECT_EQ(result.out, s.out) << s.text;
        EXPECT_EQ(result.err, s.err) << s.text;
        EXPECT_EQ(currentPath(), s.after) << s.text;
    }
}

TEST_F(Context, PoppedDirectoryThatVanishedIsReported) {
    makeDirectories({"gone"});
    ASSERT_EQ(dosChangeDirectory("C:\\GONE"), 0);
    ASSERT_EQ(run(commandPushd, "\\").status, 0);
    std::filesystem::remove(root / "c" / "gone");
    Run result = run(commandPopd, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "CDD failed for 'C:\\GONE'.\r\n");
    EXPECT_EQ(contextItemCount(TAG_DIRECTORY_STACK), 0);
}

}  // namespace

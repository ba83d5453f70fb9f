// The message catalogue and its resource blocks: the layout the build appends, the trailer
// walk, the loader with its location dialog, placeholders, fetching, the reporters, and the
// keyed questions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue_machine.h"
#include "dos/dos_memory.h"
#include "dos/library_state.h"
#include "messages/messages.h"
#include "messages/resources.h"
#include "shell/shell_state.h"

namespace {

using Bytes = std::string;

// Stores the low 16 bits, low byte first, so 0x1234 becomes 34 12. Higher bits are dropped, which
// is why a 32-bit length takes two calls.
void putWord(Bytes& out, uint32_t value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

// Puts a 16-byte trailer behind the body: length as low and high word, kind, version, and the
// 8-byte cookie. The body "junk" thus makes a block of 20 bytes whose length field reads 04 00 00
// 00. The cookie must have at least 8 characters, because exactly 8 are copied.
Bytes block(const Bytes& body, uint16_t kind, uint16_t version, const char* cookie = "KELVASH ") {
    Bytes out = body;
    putWord(out, uint32_t(body.size()) & 0xFFFF);
    putWord(out, uint32_t(body.size()) >> 16);
    putWord(out, kind);
    putWord(out, version);
    out.append(cookie, 8);
    return out;
}

// A catalogue body in the shell's format; `magic` replaces the first 18 bytes' text.
Bytes catalogueBody(const std::vector<Bytes>& texts, const char* magic = "Norvane STRINGS v3") {
    Bytes area, index;
    for (const Bytes& text : texts) {
        putWord(index, uint32_t(area.size()));
        // The stored size includes the closing zero, so that the next offset is this offset plus
        // this size.
        putWord(index, uint32_t(text.size() + 1));
        area += text;
        area += '\0';
    }
    Bytes body(magic, 18);
    // The length is given because the literal holds a zero byte, at which a plain conversion to a
    // string would stop.
    body += Bytes("\r\n\x1a\0", 4);
    putWord(body, uint32_t(texts.size()));
    putWord(body, uint32_t(area.size()));
    return body + index + area;
}

// Each byte goes through uint8_t first, since a signed char of 80h or more would spread its sign
// over the higher bytes. The top byte is widened before the shift, so that it does not move into
// the sign bit of an int. The caller makes sure that four bytes exist at the position.
uint32_t dword(const Bytes& bytes, size_t at) {
    return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 |
           uint32_t(uint8_t(bytes[at + 3])) << 24;
}
uint16_t word(const Bytes& bytes, size_t at) {
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// The literal is split after 7F because the E that follows is a hex digit and would be taken into
// the escape. The image does not end in a cookie, so a file made of it alone has no blocks.
const Bytes LOAD_IMAGE = Bytes("\x7F" "ELF load image standing in for the program", 42);

// The lines end in CR LF, as the text looks on the output handle; texts taken directly from
// fetchMessage have a bare newline.
const char* const LOCATION_TEXT =
    "Failed to load the strings resource into memory, the location\r\n"
    "pointed to in %COMSPEC% seems to be invalid. Please specify another\r\n"
    "location of Kelvash to try to load the strings from, e.g.:\r\n"
    "C:\\COMMAND.COM\r\n"
    "or just hit enter to cancel to load the strings.\r\n"
    "\r\n";

// Each test writes its own shell file and points the shell at it, so that it decides which
// catalogue, if any, the first fetch finds.
class Messages : public ShellMachine {
protected:
    void TearDown() override {
        // The catalogue is released while the machine it was loaded into still exists; otherwise
        // the next test would begin with a catalogue that is marked as loaded.
        freeStringsResource();
        MachineTest::TearDown();
    }

    void shellFile(const std::string& hostName, const Bytes& blocks) {
        // The blocks must be the last bytes of the file, because they are searched backwards from
        // its end. An empty string gives a program without a catalogue.
        writeHostFile(hostName, LOAD_IMAGE + blocks);
    }
    // The shell's own path and COMSPEC both name the file, as after start-up.
    void useShell(const char* dosPath) {
        shell.shellPath = heapDuplicate(dosPath);
        ASSERT_EQ(setEnvVariable("COMSPEC", dosPath), 0);
    }
    // The keys standard input will give from now on.
    void typeKeys(const std::string& keys) {
        // The keys go into a file that replaces descriptor 0. After its last byte a read meets the
        // end of the input, and an empty string means that end at once. Each call starts again
        // with a new set of keys.
        writeHostFile("keys.in", keys);
        int fd = open((root / "c" / "keys.in").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        dup2(fd, 0);
        // Only the extra descriptor is closed; the copy made on descriptor 0 keeps the file open.
        close(fd);
    }
    std::string fetched(uint16_t id) {
        // The caller owns the text that is returned, so it is copied and freed here. A null result
        // becomes "(nothing)", which keeps it apart from an empty message.
        char* text = fetchMessage(id);
        std::string copy = text ? text : "(nothing)";
        heapFree(text);
        return copy;
    }
};

// --- The blocks the build appends ---------------------------------------------------------

struct FoundBlock {
    uint16_t kind, version;
    Bytes body;
};

// Reads the trailers independently of the shell's own walker, starting at the end, so the blocks
// come out in reverse file order. A block with a 33-byte body moves the end back by 49 bytes. The
// walk must finish exactly at 0, which shows that there are no stray bytes in front of or between
// the blocks.
std::vector<FoundBlock> walkBytes(const Bytes& file) {
    std::vector<FoundBlock> blocks;
    size_t end = file.size();
    while (end >= 16 && file.compare(end - 8, 8, "KELVASH ") == 0) {
        uint32_t length = dword(file, end - 16);
        // A length larger than what lies before the trailer would make the start position of the
        // substring wrap below zero.
        if (end - 16 < length) break;
        blocks.push_back({word(file, end - 12), word(file, end - 10),
                          file.substr(end - 16 - length, length)});
        end -= 16 + length;
    }
    EXPECT_EQ(end, 0u) << "the blocks file holds exactly the appended blocks";
    return blocks;
}

TEST(ResourceLayout, FourBlocksInFileOrder) {
    std::vector<FoundBlock> blocks = walkBytes(builtResourceBlocks());
    ASSERT_EQ(blocks.size(), 4u);
    // Found from the end: catalogue, minimal module, full module, information block.
    EXPECT_EQ(blocks[0].kind, RESOURCE_KIND_STRINGS);
    EXPECT_EQ(blocks[0].version, 3);
    EXPECT_EQ(blocks[1].kind, RESOURCE_KIND_MODULE);
    EXPECT_EQ(blocks[1].version, 0);
    EXPECT_EQ(blocks[1].body.size(), 33u);
    EXPECT_EQ(blocks[2].kind, RESOURCE_KIND_MODULE);
    EXPECT_EQ(blocks[2].version, 3);
    EXPECT_EQ(blocks[2].body.size(), 1103u);
    EXPECT_EQ(blocks[3].kind, RESOURCE_KIND_INFO);
    EXPECT_EQ(blocks[3].version, 0);
    // The length is spelled out because the body contains zero bytes; the comparison covers all
    // 16.
    EXPECT_EQ(blocks[3].body, Bytes("\x01\x02\x46\x01\x02\x04\x4C\x02\x01\x00\x06\x02\x00\x01\x00\x00", 16));
}

TEST(ResourceLayout, CatalogueBodyIsDenseAndComplete) {
    Bytes body = walkBytes(builtResourceBlocks())[0].body;
    // The reads of the header words below do no range check, so the test stops here if the 26
    // header bytes are not there.
    ASSERT_GE(body.size(), 26u);
    EXPECT_EQ(body.substr(0, 22), Bytes("Norvane STRINGS v3\r\n\x1a\0", 22));
    uint16_t count = word(body, 22), textSize = word(body, 24);
    EXPECT_EQ(count, MESSAGE_COUNT);
    EXPECT_EQ(body.size(), 26u + 4u * count + textSize);
    // Runs along the text area as the sum of the sizes so far. Each offset must equal it, which
    // rules out gaps and overlaps, and at the end it must equal the whole area.
    uint32_t expected = 0;
    for (uint16_t id = 0; id < count; ++id) {
        uint16_t offset = word(body, 26 + 4 * id), size = word(body, 28 + 4 * id);
        // Numbers from 238 on may have an empty entry. It takes no room in the text area, so the
        // running offset stays as it is; below 238 a missing text is an error.
        if (size == 0 && offset == 0 && id >= 238) continue;   // a number left out
        EXPECT_EQ(offset, expected) << "message " << id << " follows the one before it";
        // The size counts the closing zero, so 1 would mean an empty text. Stopping here also
        // keeps the position of the last byte, computed next, inside the text.
        ASSERT_GT(size, 1) << "message " << id << " has a text";
        EXPECT_EQ(body[26 + 4 * count + offset + size - 1], '\0') << "message " << id;
        // The first zero must be the closing one; a zero inside the text would cut it short for
        // anyone who reads it as a C string.
        EXPECT_EQ(std::strlen(&body[26 + 4 * count + offset]), size - 1u) << "message " << id;
        expected += size;
    }
    EXPECT_EQ(expected, textSize);
}

TEST(ResourceLayout, ModuleImages) {
    std::vector<FoundBlock> blocks = walkBytes(builtResourceBlocks());
    const Bytes& minimal = blocks[1].body;
    const Bytes& full = blocks[2].body;
    // Both images share their first 1Eh bytes in layout: 26 zero bytes, the word 1Eh at 1Ah and
    // two bytes at 1Ch. The minimal one has just three bytes more, which gives its 33.
    for (const Bytes* module : {&minimal, &full}) {
        EXPECT_EQ(module->substr(0, 26), Bytes(26, '\0'));
        EXPECT_EQ(word(*module, 0x1A), 0x1E);
        EXPECT_EQ(module->substr(0x1C, 2), "\xF9\xCB");
    }
    EXPECT_EQ(minimal.substr(0x1E), "\xB0\x03\xCF");

    EXPECT_EQ(full.substr(0x196, 5), Bytes("\x0D\x08\x09\x0A\x0B", 5));
    EXPECT_EQ(full.substr(0x1A4, 4), Bytes("\0\0\x01\0", 4)) << "Abort is always allowed";
    EXPECT_EQ(full.substr(0x1A8, 5), Bytes("%4%6\0", 5));
    EXPECT_EQ(uint8_t(full[0x1AD]), 36);
    // The table of text offsets starts at 1AEh with two bytes per text. Texts 0 to 36 need 37 * 2
    // = 74 bytes, or 4Ah, and 1AEh + 4Ah = 1F8h. Adding a text moves the start of the text area.
    EXPECT_EQ(word(full, 0x1AE), 0x1F8) << "text 0 starts the text area";
    struct Text {
        unsigned index;
        const char* text;
    };
    const Text texts[] = {
        {0, "reading from"}, {1, "writing to"}, {2, "Error %1 drive %A: %2 area: %3"},
        {3, "Error %1 device %A: %3"}, {7, "data"}, {10, "(A)bort"}, {12, "? "}, {13, ", "},
        {15, "write-protection violation attempted"}, {17, "drive not ready"},
        {24, "printer out of paper"}, {35, "insufficient disk space"}, {36, "Unknown error code"},
    };
    // The table entries count from the start of the module, so they index the image directly.
    for (const Text& t : texts)
        EXPECT_STREQ(&full[word(full, 0x1AE + 2 * t.index)], t.text) << "text " << t.index;
    // Text 14 holds zero bytes among its data, so it is compared over its 17 bytes and not as a C
    // string.
    EXPECT_EQ(full.substr(word(full, 0x1AE + 2 * 14), 17),
              Bytes("\x08iIrRaAfF\0\0\x01\x01\x02\x02\x03\x03", 17));
}

// --- Fetching from a shell file ----------------------------------------------------------

TEST_F(Messages, FetchesTextsOfTheBuiltCatalogue) {
    shellFile("shell.com", builtResourceBlocks());
    useShell("C:\\SHELL.COM");
    struct Case {
        uint16_t id;
        const char* text;
    };
    // The last two numbers have no text in the catalogue and come back as a placeholder that
    // carries the number, even at the top of the 16-bit range.
    const Case cases[] = {
        {0, "Invalid switch. - /%c\n"},
        {16, "Bad command or filename - \"%s\".\n"},
        {77, "The path to COMMAND.COM must be fully qualified!\nThat means including drive "
             "letter and beginning with a backslash.\nFor example: C:\\WREN\n\nCOMMAND.COM "
             "assumes this path now:\n%s\n"},
        {95, "ECHO is %s\n"},
        {136, "Sun"},
        {142, "Sat"},
        {233, "copied %luKB/???KB\r"},
        {238, "String #238\n"},
        {65535, "String #65535\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(fetched(c.id), c.text) << "message " << c.id;
    // Searching backwards from position 0 can match only at the start, so this tests how the help
    // text begins without fixing the rest of it.
    EXPECT_EQ(fetched(192).rfind("Starts a new copy of the Kelvash command shell.\n", 0), 0u);
    std::string contact = fetched(90);
    size_t line = contact.find("Please inform the maintainer of Kelvash at:\n");
    ASSERT_NE(line, std::string::npos);
    // The heading is 44 characters long with its newline. A size above line + 45 leaves at least
    // two more, enough for one character and a newline.
    EXPECT_GT(contact.size(), line + 45) << "a contact line follows";
    EXPECT_EQ(contact.back(), '\n');
    EXPECT_EQ(stringsCount(), MESSAGE_COUNT);
}

TEST_F(Messages, ReleasedCatalogueIsLoadedAgainOnTheNextFetch) {
    shellFile("shell.com", builtResourceBlocks());
    useShell("C:\\SHELL.COM");
    EXPECT_EQ(fetched(96), "VERIFY is %s\n");
    EXPECT_NE(stringsSegment(), 0);
    // Releasing sets the segment to 0, and that is what the next fetch goes by; no dialog appears,
    // since the file can still be read.
    freeStringsResource();
    EXPECT_EQ(stringsSegment(), 0);
    EXPECT_EQ(fetched(99), "BREAK is %s\n");
    EXPECT_NE(stringsSegment(), 0);
}

TEST_F(Messages, MissingCatalogueAsksForALocationAndGivesPlaceholders) {
    shellFile("image.com", "");
    useShell("C:\\IMAGE.COM");
    typeKeys("\n");
    // The dialog appears during the fetch itself, so the fetch has to run inside the capture.
    std::string shown = captureHandle(1, [&] { EXPECT_EQ(fetched(95), "String #95\n"); });
    EXPECT_EQ(shown, std::string(LOCATION_TEXT) + "\r\n") << "the empty answer ends its line";
    EXPECT_EQ(stringsSegment(), 0);
    // The loader gave up, so the next fetch asks again; at the end of the input the answer is
    // empty. With the catalogue missing, message 17 cannot be had at all.
    shown = captureHandle(1, [&] { EXPECT_EQ(fetchMessage(MSG_OUT_OF_MEMORY), nullptr); });
    EXPECT_EQ(shown, std::string(LOCATION_TEXT) + "\r\nOut of memory!\r\n");
}

TEST_F(Messages, LocationDialogAdoptsTheFileGiven) {
    shellFile("image.com", "");
    shellFile("good.com", builtResourceBlocks());
    useShell("C:\\IMAGE.COM");
    typeKeys("C:\\GOOD.COM\n");
    // The fetch that opened the dialog already returns the real text: the file named in the answer
    // is loaded before the message is looked up.
    std::string shown = captureHandle(1, [&] { EXPECT_EQ(fetched(41), "Must specify ON or OFF.\n"); });
    EXPECT_EQ(shown, std::string(LOCATION_TEXT) + "C:\\GOOD.COM\r\n") << "the answer is echoed";
    EXPECT_STREQ(getEnvVariable("COMSPEC"), "C:\\GOOD.COM");
    EXPECT_EQ(shell.echoOn, 1) << "echo is off only while the answer is read";
}

TEST_F(Messages, LocationDialogRefusesADeviceAndAsksAgain) {
    shellFile("image.com", "");
    useShell("C:\\IMAGE.COM");
    // The first line is refused because it names a device, the text is shown again, and the empty
    // second line ends the dialog.
    typeKeys("NUL\n\n");
    std::string shown = captureHandle(1, [&] { EXPECT_EQ(fetched(12), "String #12\n"); });
    EXPECT_EQ(shown, std::string(LOCATION_TEXT) + "NUL\r\n" + LOCATION_TEXT + "\r\n");
}

TEST_F(Messages, LocationAnswerHoldsAtMost126Characters) {
    shellFile("image.com", "");
    useShell("C:\\IMAGE.COM");
    // Of the 130 letters the first 126 are kept and echoed, and the last 4 are dropped. The first
    // newline submits a name that leads to no catalogue, so the dialog returns and the second
    // newline cancels it.
    typeKeys(std::string(130, 'A') + "\n\n");
    std::string shown = captureHandle(1, [&] { fetched(12); });
    EXPECT_EQ(shown, std::string(LOCATION_TEXT) + std::string(126, 'A') + "\r\n" + LOCATION_TEXT +
                         "\r\n")
        << "the characters past the limit are refused";
}

TEST_F(Messages, LocationDialogCompletesADirectoryWithTheShellName) {
    shellFile("image.com", "");
    shellFile("command.com", builtResourceBlocks());
    useShell("C:\\IMAGE.COM");
    typeKeys("C:\\\n");
    // The answer is only a directory. That a real text comes back, and that COMSPEC then names
    // COMMAND.COM, shows that the file name was added before loading.
    captureHandle(1, [&] { EXPECT_EQ(fetched(12), "File not found.\n"); });
    EXPECT_STREQ(getEnvVariable("COMSPEC"), "C:\\COMMAND.COM");
}

TEST_F(Messages, NoDosMemoryForTheCatalogueHasItsOwnLineThenTheDialog) {
    shellFile("shell.com", builtResourceBlocks());
    useShell("C:\\SHELL.COM");
    std::vector<uint16_t> taken;
    for (;;) {
        // The query reports the largest free block, which is then taken whole. Repeating this
        // until nothing is left exhausts conventional and upper memory, however fragmented they
        // are.
        uint16_t largest = allocateDosMemory(0xFFFF, ALLOC_QUERY | ALLOC_UPPER_FIRST);
        if (largest == 0) break;
        uint16_t segment = allocateDosMemory(largest, ALLOC_UPPER_FIRST);
        if (segment == 0) break;
        taken.push_back(segment);
    }
    typeKeys("\n");
    std::string shown = captureHandle(1, [&] { EXPECT_EQ(fetched(95), "String #95\n"); });
    EXPECT_EQ(shown, std::string("[Out of memory loading STRINGS.]\r\n") + LOCATION_TEXT + "\r\n");
    // The blocks go back before the last fetch. That fetch then succeeds, which shows that a
    // failed load is not remembered.
    for (uint16_t segment : taken) releaseDosBlock(segment);
    EXPECT_EQ(fetched(95), "ECHO is %s\n") << "the next fetch loads it";
}

TEST_F(Messages, WrongCookieAtTheEndHidesEveryBlockBeforeIt) {
    // One letter of the last cookie differs. The walk starts there and has no length it may use to
    // step over the block, so the valid blocks in front of it are never reached.
    shellFile("shell.com", builtResourceBlocks() + block("junk", RESOURCE_KIND_STRINGS, 3, "KELVASX "));
    useShell("C:\\SHELL.COM");
    typeKeys("");
    captureHandle(1, [&] { EXPECT_EQ(fetched(95), "String #95\n"); });
    EXPECT_EQ(isValidShellFile("C:\\SHELL.COM"), 3);
}

TEST_F(Messages, NearestValidCatalogueWins) {
    std::vector<Bytes> newer(MESSAGE_COUNT, "newer");
    std::vector<Bytes> other(MESSAGE_COUNT, "other format");
    struct Case {
        const char* name;
        Bytes last;        // the block nearest the end of the file
        const char* expected;
    };
    // Each block is appended behind the built ones and is therefore met first. If it is accepted,
    // message 95 reads "newer"; if it is rejected, the search goes on to the built catalogue. The
    // third case keeps the header and the index but cuts off the texts the header promises.
    const Case cases[] = {
        {"valid nearer block", block(catalogueBody(newer), 0, 3), "newer"},
        {"other magic", block(catalogueBody(other, "Norvane STRINGS v4"), 0, 3), "ECHO is %s\n"},
        {"index larger than the body",
         block(catalogueBody(newer).substr(0, 26 + 4 * MESSAGE_COUNT), 0, 3), "ECHO is %s\n"},
        {"body shorter than a header", block("Norvane", 0, 3), "ECHO is %s\n"},
        {"a module, not a catalogue", block(catalogueBody(newer), 1, 3), "ECHO is %s\n"},
    };
    for (const Case& c : cases) {
        shellFile("shell.com", builtResourceBlocks() + c.last);
        useShell("C:\\SHELL.COM");
        EXPECT_EQ(fetched(95), c.expected) << c.name;
        // Without the release the next case would be answered from the catalogue in memory and
        // never read its own file.
        freeStringsResource();
    }
}

TEST_F(Messages, ValidShellFiles) {
    shellFile("shell.com", builtResourceBlocks());
    shellFile("image.com", "");
    // Only the version in the trailer is old; the magic is the current one. In the next file the
    // old block lies nearer the end and decides the result, although a current one stands before
    // it.
    shellFile("old.com", block(catalogueBody({"a"}), 0, 2));
    shellFile("newold.com", block(catalogueBody({"a"}), 0, 3) + block(catalogueBody({"a"}), 0, 2));
    struct Case {
        const char* path;
        uint16_t result;
    };
    // The results are 0 for a usable file, 1 for a path that is missing or null, 2 for a device
    // and 3 for a file without a suitable catalogue.
    const Case cases[] = {
        {"C:\\SHELL.COM", 0}, {"C:\\MISSING.COM", 1}, {"NUL", 2},      {"C:\\IMAGE.COM", 3},
        {"C:\\OLD.COM", 3},   {"C:\\NEWOLD.COM", 3},  {nullptr, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidShellFile(c.path), c.result) << (c.path ? c.path : "(null)");
}

TEST_F(Messages, WalkVisitsNearestBlockFirstAndStopsOnAnAnswer) {
    // The block of kind 2 lies between two of kind 1. The walk is asked for kind 1, so the visitor
    // must not see it, yet the walk has to step over it to reach the blocks before it.
    shellFile("shell.com", block("first", 1, 7) + block("second", 1, 8) + block("x", 2, 0) +
                               block("third", 1, 9));
    struct Seen {
        std::vector<uint16_t> versions;
        std::string bodies;
        uint16_t stopAt;
    };
    // It captures nothing, so that it can be passed as a plain function pointer; its state travels
    // through the context pointer. It reads from the handle without seeking, which works only
    // because the walk leaves the file at the start of the body.
    auto visitor = [](uint16_t, uint16_t version, uint32_t length, uint16_t handle,
                      void* context) -> int16_t {
        Seen& seen = *static_cast<Seen*>(context);
        seen.versions.push_back(version);
        char body[16] = {};
        uint16_t done = 0;
        dosRead(handle, body, uint16_t(length), done);
        seen.bodies += std::string(body, done) + ",";
        return version == seen.stopAt ? 42 : 0;
    };
    // Version 0 does not occur among the blocks, so the visitor never gives an answer and the walk
    // runs to the end and returns 0.
    Seen all{{}, "", 0};
    EXPECT_EQ(enumerateResources("C:\\SHELL.COM", 1, visitor, &all), 0);
    EXPECT_EQ(all.versions, (std::vector<uint16_t>{9, 8, 7}));
    EXPECT_EQ(all.bodies, "third,second,first,");
    Seen stopped{{}, "", 8};
    // The visitor's nonzero answer is passed through as the result, and the block of version 7 is
    // no longer visited.
    EXPECT_EQ(enumerateResources("C:\\SHELL.COM", 1, visitor, &stopped), 42);
    EXPECT_EQ(stopped.versions, (std::vector<uint16_t>{9, 8}));
    EXPECT_EQ(enumerateResources("C:\\MISSING.COM", 1, visitor, &all), -1);
    EXPECT_EQ(enumerateResources(nullptr, 1, visitor, &all), -1);
}

TEST_F(Messages, SwapTwinIsReadWhileItExists) {
    shellFile("shell.com", "");
    shellFile("shell.swp", builtResourceBlocks());
    shell.shellPath = heapDuplicate("C:\\SHELL.COM");
    // The offset points just behind the dot: in C:\SHELL.COM the C of the extension is character
    // 9, counted from 0. The program file has no blocks here, so the text can come only from the
    // twin.
    shell.swapExtensionOffset = 9;
    useShell("C:\\SHELL.COM");
    EXPECT_STREQ(shellFileName(), "C:\\SHELL.SWP");
    EXPECT_EQ(fetched(95), "ECHO is %s\n");
    freeStringsResource();
    std::filesystem::remove(root / "c" / "shell.swp");
    EXPECT_STREQ(shellFileName(), "C:\\SHELL.COM");
}

TEST_F(Messages, ShellPathServesUntilComspecIsStored) {
    shellFile("shell.com", builtResourceBlocks());
    shell.shellPath = heapDuplicate("C:\\SHELL.COM");
    ASSERT_EQ(setEnvVariable("COMSPEC", "C:\\ELSEWHERE.COM"), 0);
    // While this flag is set the shell's own path wins over COMSPEC. Once it is cleared COMSPEC
    // wins, and with COMSPEC removed the path serves again.
    dosLibrary.shellInitialising = true;
    EXPECT_STREQ(shellFileName(), "C:\\SHELL.COM");
    dosLibrary.shellInitialising = false;
    EXPECT_STREQ(shellFileName(), "C:\\ELSEWHERE.COM");
    setEnvVariable("COMSPEC", nullptr);
    EXPECT_STREQ(shellFileName(), "C:\\SHELL.COM");
}

TEST_F(Messages, HeapShortageTurnsIntoMessage17ThenIntoNothing) {
    shellFile("shell.com", builtResourceBlocks());
    useShell("C:\\SHELL.COM");
    EXPECT_EQ(fetched(95), "ECHO is %s\n");   // loaded before the heap runs short
    // The heap is narrowed in two steps. First no free piece above 300 bytes remains, too little
    // for the help screen but enough for message 17. Then 8-byte blocks are taken until even that
    // message finds no room.
    std::vector<void*> filler;
    while (heapLargestFree() > 300)
        if (void* p = heapAllocate(heapLargestFree() - 100)) filler.push_back(p);
        else break;
    EXPECT_EQ(fetched(197), "Out of memory error.\n") << "a help screen does not fit";
    while (void* p = heapAllocate(8)) filler.push_back(p);
    std::string shown = captureHandle(1, [&] { EXPECT_EQ(fetchMessage(MSG_ECHO_STATE), nullptr); });
    for (void* p : filler) heapFree(p);
    EXPECT_EQ(shown, "Out of memory!\r\n");
}

// --- Printing and reporters --------------------------------------------------------------

TEST_F(Messages, PrintMessageFormatsOnStandardOutputAndErrorsOnStandardError) {
    shellFile("shell.com", builtResourceBlocks());
    useShell("C:\\SHELL.COM");
    EXPECT_EQ(captureHandle(1, [] { printMessage(MSG_ECHO_STATE, "on"); }), "ECHO is on\r\n");
    EXPECT_EQ(captureHandle(2, [] { printError(MSG_FILE_NOT_FOUND_NAMED, "A.TXT"); }), "File not found. - 'A.TXT'\r\n");
    // The same error is captured on the other handle, to show that nothing of it reaches standard
    // output.
    EXPECT_EQ(captureHandle(1, [] { printError(MSG_FILE_NOT_FOUND_NAMED, "A.TXT"); }), "");
}

TEST_F(Messages, ReportersPrintTheirMessageWithItsArguments) {
    shellFile("shell.com", builtResourceBlocks());
    useShell("C:\\SHELL.COM");
    struct Case {
        void (*report)();
        const char* text;
    };
    // The drive arguments count differently: errorInvalidDrive starts with 0 for A, so 2 prints
    // C:, while errorDriveNotResponding starts with 1 for A, so 4 prints D:, and also accepts a
    // letter. The large numbers, 70000 and 4000000000, would come out wrong if they passed through
    // 16 bits or a signed 32-bit value.
    const Case cases[] = {
        {[] { errorSyntax("x y"); }, "Syntax error. - 'x y'\r\n"},
        {[] { errorSyntax(nullptr); }, "Syntax error.\r\n"},
        {[] { errorSyntax(""); }, "Syntax error.\r\n"},
        {[] { errorInvalidDrive(2); }, "Invalid drive C:.\r\n"},
        {[] { errorDriveNotResponding(0); }, "Drive C: not responding or out of internal memory.\r\n"},
        {[] { errorDriveNotResponding(4); }, "Drive D: not responding or out of internal memory.\r\n"},
        {[] { errorDriveNotResponding('e'); }, "Drive E: not responding or out of internal memory.\r\n"},
        {[] { errorBatchLineTooLong(70000, "X.BAT"); }, "Line #70000 in batchfile 'X.BAT' too long.\r\n"},
        {[] { errorLabelNotFound("X.BAT", "END"); }, "Batchfile 'X.BAT' does not contain label 'END'.\r\n"},
        {[] { errorOperationFailed("CHDIR", "NOWHERE"); }, "CHDIR failed for 'NOWHERE'.\r\n"},
        {[] { errorUndefined(-5); }, "Undefined error -5.\r\n"},
        {[] { errorContextTooLarge(4000000000u, 4096); },
         "Size of context totals 4000000000 bytes exceeding maximal limit.\r\nResizing context to 4096 bytes.\r\n"},
        {[] { errorDiskFull("B.TXT", 4000000000u); },
         "Unable to write to file 'B.TXT';\r\nprobably disc full? (4000000000 bytes required)\r\n"},
        {[] { errorBadCommand("FOO"); }, "Bad command or filename - \"FOO\".\r\n"},
        {[] { errorOutOfMemory(); }, "Out of memory error.\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(captureHandle(2, c.report), c.text);
}

// --- Keyed questions ---------------------------------------------------------------------

TEST_F(Messages, AnswersOfThePromptTables) {
    shellFile("shell.com", builtResourceBlocks());
    useShell("C:\\SHELL.COM");
    using A = PromptAnswer;
    struct Case {
        uint16_t id;
        uint16_t key;
        PromptAnswer answer;
    };
    // The same key can mean different things: Escape is no answer in 109 but No in 110, and Ctrl-C
    // is No, All or Quit depending on the message. Letters count in either case. Extended keys
    // arrive as 256 plus the scan code.
    const Case cases[] = {
        {109, 'Y', A::Yes}, {109, 'n', A::No},  {109, 13, A::No},  {109, 10, A::No},
        {109, 3, A::No},    {109, 27, A::None}, {109, 'A', A::None},
        {110, 'y', A::Yes}, {110, 13, A::Yes},  {110, 10, A::Yes}, {110, 27, A::No},
        {110, 3, A::No},
        {111, 'a', A::All}, {111, 'Q', A::All}, {111, 3, A::All},  {111, 13, A::Yes},
        {111, 27, A::No},   {111, 'N', A::No},
        {112, 'A', A::All}, {112, 'q', A::Quit}, {112, 3, A::Quit}, {112, 13, A::Yes},
        {112, 27, A::No},   {112, 10, A::None},
        {113, 'Q', A::Quit}, {113, 256 + 0x51, A::Quit},   // Page Down: scan code 51h is 'Q'
        {113, 256 + 0x47, A::None},                         // Home: 47h is 'G'
    };
    for (const Case& c : cases) {
        const char* question = nullptr;
        char* prompt = splitPromptMessage(c.id, &question);
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(lookupAnswer(prompt, c.key), c.answer) << "message " << c.id << " key " << c.key;
        heapFree(prompt);
    }
    const char* question = nullptr;
    char* prompt = splitPromptMessage(MSG_OVERWRITE, &question);
    // The question is compared before the prompt is freed, as it may point into the same block.
    EXPECT_STREQ(question, "Overwrite '%s' (Yes/No/All/Quit) ? ");
    heapFree(prompt);
}

TEST_F(Messages, AskUserEchoesEachKeyAndBeepsOnRefusedOnes) {
    shellFile("shell.com", builtResourceBlocks());
    useShell("C:\\SHELL.COM");
    struct Case {
        uint16_t id;
        std::string keys;
        PromptAnswer answer;
        const char* shown;
    };
    // An accepted or refused key is echoed and followed by a backspace, so the next key overwrites
    // it; control keys show as a space. In the first case x is refused and y answers, which gives
    // x, backspace, y, backspace. Input that ends without a key gives message 112 the same answer
    // as Ctrl-C, Quit.
    const Case cases[] = {
        {113, "xy", PromptAnswer::Yes, "Delete 'A.TXT' (Yes/No/All/Quit) ? x\by\b\r\n"},
        {113, "\t" "a", PromptAnswer::All, "Delete 'A.TXT' (Yes/No/All/Quit) ?  \ba\b\r\n"},
        {110, "\n", PromptAnswer::Yes, " [Yes=ENTER, No=ESC] ?  \b\r\n"},
        {110, "\x1b", PromptAnswer::No, " [Yes=ENTER, No=ESC] ?  \b\r\n"},
        {113, "\x03", PromptAnswer::Quit, "Delete 'A.TXT' (Yes/No/All/Quit) ?  \b\r\n"},
        {109, "\x03", PromptAnswer::No,
         "All files in 'A.TXT' will be deleted!\r\nAre you sure (Y/N)?  \b\r\n"},
        {112, "", PromptAnswer::Quit, "Overwrite 'A.TXT' (Yes/No/All/Quit) ?  \b\r\n"},
    };
    for (const Case& c : cases) {
        typeKeys(c.keys);
        PromptAnswer answer = PromptAnswer::None;
        std::string shown = captureHandle(1, [&] { answer = askUser(c.id, "A.TXT"); });
        EXPECT_EQ(answer, c.answer) << "keys " << c.keys;
        EXPECT_EQ(shown, c.shown) << "keys " << c.keys;
        // A Ctrl-C raises this count, which would otherwise carry over into the next case.
        shell.breakCount = 0;
    }
}

TEST_F(Messages, AskUserWithoutQuestionTextOrCatalogue) {
    std::vector<Bytes> texts(MESSAGE_COUNT, "x");
    // This message has only its key table and no question behind it, so the output is just the
    // echoed key.
    texts[110] = Bytes("\x01y\x01", 3);
    shellFile("shell.com", block(catalogueBody(texts), 0, 3));
    useShell("C:\\SHELL.COM");
    typeKeys("y");
    EXPECT_EQ(captureHandle(1, [] { EXPECT_EQ(askUser(MSG_TRACE_QUESTION), PromptAnswer::Yes); }), "y\b\r\n");
    // Drops the catalogue, so that the next question has to look for one in the file without
    // blocks.
    freeStringsResource();

    shellFile("image.com", "");
    useShell("C:\\IMAGE.COM");
    typeKeys("");
    std::string shown = captureHandle(1, [] { EXPECT_EQ(askUser(MSG_DELETE, "A"), PromptAnswer::None); });
    EXPECT_EQ(shown, std::string(LOCATION_TEXT) + "\r\n")
        << "no question is asked with a placeholder";
}

TEST_F(Messages, ReadKeyGivesExtendedKeysAndMarksCtrlC) {
    typeKeys("a\x03");
    EXPECT_EQ(readKey(), 'a');
    // An ordinary key leaves the count alone; Ctrl-C is both returned as 3 and counted.
    EXPECT_EQ(shell.breakCount, 0);
    EXPECT_EQ(readKey(), 3);
    EXPECT_EQ(shell.breakCount, 1);
}

}  // namespace

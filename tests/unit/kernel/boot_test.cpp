// The boot: the shell's PSP and environment in the arena as DOS would have built them, the
// command tail as the host gave it (too long ones included), the list of lists and the BIOS
// data area, and the configuration's clock and country.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/clock/clock.h"
#include "kernel/console/console.h"
#include "kernel/country/country.h"
#include "kernel/dos_errors.h"
#include "kernel/files/handles.h"
#include "kernel/machine.h"
#include "kernel/memory/arena.h"
#include "kernel/memory/bios_data.h"
#include "kernel/process/process.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

struct BootTest : ::testing::Test {
    std::string root;
    MachineConfig config;

    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the final name over the
        // X characters.
        char pattern[] = "/tmp/kelvash-boot-XXXXXX";
        root = mkdtemp(pattern);
        config.drives = {{'C', root, false}};
        config.executablePath = "/proc/self/exe";
    }
    void TearDown() override { fs::remove_all(root); }

    // Null means success; otherwise bootMachine returns the reason as text.
    void boot() { ASSERT_EQ(bootMachine(config), nullptr); }

    // The variables of the shell's environment, and its trailer strings.
    static std::vector<std::string> environmentStrings(std::vector<std::string>& trailer) {
        uint16_t segment = readWord(shellPsp(), PSP_ENVIRONMENT);
        const char* at = reinterpret_cast<const char*>(hostAddress(segment, 0));
        std::vector<std::string> variables;
        // Variables are zero-terminated strings in a row, and an empty one ends them: "A=1", 0,
        // "B=2", 0, 0. The pointer then stands on that last zero, which the step after the loop
        // skips to reach the count of trailer strings.
        while (*at) {
            variables.emplace_back(at);
            at += variables.back().size() + 1;
        }
        ++at;
        // The count is a little-endian word. Going through uint8_t keeps a byte of 80h or more
        // from being sign-extended where char is signed.
        uint16_t count = uint16_t(uint8_t(at[0]) | uint8_t(at[1]) << 8);
        at += 2;
        trailer.clear();
        for (uint16_t i = 0; i < count; ++i) {
            trailer.emplace_back(at);
            at += trailer.back().size() + 1;
        }
        return variables;
    }
};

TEST_F(BootTest, TheShellProcessOwnsItsPspAndEnvironment) {
    boot();
    uint16_t psp = shellPsp();
    ASSERT_NE(psp, 0);
    EXPECT_EQ(currentPsp(), psp);
    // The PSP begins with the bytes CD 20, the INT 20h instruction, which read as a little-endian
    // word give 20CDh.
    EXPECT_EQ(readWord(psp, 0), 0x20CD);
    EXPECT_EQ(readWord(psp, PSP_PARENT), psp);   // the shell is its own parent
    EXPECT_EQ(readWord(psp, PSP_JFT_SIZE), JFT_ENTRIES);
    EXPECT_EQ(readFarPointer(psp, PSP_JFT_POINTER), (FarPointer{psp, PSP_JFT}));
    EXPECT_NE(readByte(psp, PSP_JFT + 1), JFT_CLOSED);   // standard output is open

    MemoryControlBlock pspBlock = loadMcb(uint16_t(psp - 1));
    EXPECT_EQ(pspBlock.owner, psp);
    EXPECT_EQ(std::string(pspBlock.name, 7), "COMMAND");
    uint16_t environment = readWord(psp, PSP_ENVIRONMENT);
    ASSERT_NE(environment, 0);
    // The environment is a block of its own, but its owner is the PSP, as with the PSP's own
    // block.
    EXPECT_EQ(loadMcb(uint16_t(environment - 1)).owner, psp);
    EXPECT_EQ(firstMemoryControlBlock(), uint16_t(psp - 1));
    EXPECT_EQ(checkArena(), DOS_OK);

    std::vector<std::string> trailer;
    std::vector<std::string> variables = environmentStrings(trailer);
    // Comparing whole vectors also fixes the order and rules out extra variables.
    EXPECT_EQ(variables, (std::vector<std::string>{"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\"}));
    EXPECT_EQ(trailer, (std::vector<std::string>{"Z:\\COMMAND.COM"}));
}

TEST_F(BootTest, ConfiguredVariablesFollowInOrderAndReplaceTheirNamesakes) {
    // PATH replaces the default in its place, and A=2 takes the place of A=1, ahead of path. Names
    // are compared with their case, so path stays beside PATH. Entries without a name or without
    // an equals sign are dropped.
    config.environment = {"TEMP=C:\\TMP", "PATH=C:\\BIN;Z:\\", "A=1", "path=lower", "A=2",
                          "NOEQUALS", "=x"};
    boot();
    std::vector<std::string> trailer;
    std::vector<std::string> variables = environmentStrings(trailer);
    EXPECT_EQ(variables, (std::vector<std::string>{"COMSPEC=Z:\\COMMAND.COM", "PATH=C:\\BIN;Z:\\",
                                                   "TEMP=C:\\TMP", "A=2", "path=lower"}));
    // The block is just big enough: what the shell measures as its free space is real.
    uint16_t environment = readWord(shellPsp(), PSP_ENVIRONMENT);
    // The 3 stands for the zero that ends the variables and the two-byte count; the 1 is the zero
    // after the program name. Here the variables take 66 bytes and the rest 18, so 84 bytes round
    // up to 6 paragraphs.
    size_t used = 3 + std::strlen("Z:\\COMMAND.COM") + 1;
    for (const std::string& v : variables) used += v.size() + 1;
    EXPECT_EQ(loadMcb(uint16_t(environment - 1)).size, (used + 15) / 16);
}

// A tail holds 126 characters and its CR; a longer command line says 127 there, keeps what
// fits, and goes whole into CMDLINE behind the shell's name.
TEST_F(BootTest, TheCommandTailArrivesAsTheHostGaveIt) {
    // 126 is the longest tail that fits and 127 the first that does not, so both sides of the
    // limit are covered, along with an empty tail.
    for (size_t length : {size_t(0), size_t(6), size_t(126), size_t(127), size_t(300)}) {
        SCOPED_TRACE(length);
        std::string tail;
        // Running letters make a shifted or wrongly cut copy differ from the original.
        for (size_t i = 0; i < length; ++i) tail += char('A' + i % 26);
        config.shellCommandTail = tail;
        boot();
        uint16_t psp = shellPsp();
        bool longLine = length > 126;
        size_t stored = longLine ? 126 : length;
        EXPECT_EQ(readByte(psp, PSP_COMMAND_TAIL), longLine ? 127 : length);
        EXPECT_EQ(std::memcmp(hostAddress(psp, PSP_COMMAND_TAIL + 1), tail.data(), stored), 0);
        // With 126 characters stored, the CR falls on offset 80h + 1 + 126 = FFh, the last byte of
        // the 256-byte PSP.
        EXPECT_EQ(readByte(psp, uint16_t(PSP_COMMAND_TAIL + 1 + stored)), '\r');
        std::vector<std::string> trailer;
        std::vector<std::string> variables = environmentStrings(trailer);
        bool found = std::find(variables.begin(), variables.end(),
                               "CMDLINE=Z:\\COMMAND.COM " + tail) != variables.end();
        // Checked both ways: CMDLINE must hold the full text of a long line and must not appear
        // for a short one.
        EXPECT_EQ(found, longLine);
        EXPECT_EQ(checkArena(), DOS_OK);   // nothing spilled past the PSP
    }
}

TEST_F(BootTest, VersionAnswerNamesThisKernel) {
    boot();
    Registers r;
    getVersion(r);
    // As with DOS function 30h, AL carries the major version, AH the minor one and BH the OEM
    // number.
    EXPECT_EQ(low(r.ax), DOS_MAJOR_VERSION);
    EXPECT_EQ(high(r.ax), DOS_MINOR_VERSION);
    EXPECT_EQ(high(r.bx), OWN_KERNEL_OEM_ID);
}

TEST_F(BootTest, BiosDataAreaHoldsTheScreenSize) {
    boot();
    EXPECT_EQ(readWord(BIOS_DATA_SEGMENT, BIOS_SCREEN_COLUMNS), screenColumns());
    // The BIOS keeps the number of the last row, so a screen of 25 rows is stored as 24.
    EXPECT_EQ(readByte(BIOS_DATA_SEGMENT, BIOS_SCREEN_ROWS_MINUS_ONE), screenRows() - 1);
    EXPECT_EQ(readWord(BIOS_DATA_SEGMENT, BIOS_MEMORY_SIZE), 640);
}

TEST_F(BootTest, ClockAndCountryComeFromTheConfiguration) {
    config.clockGiven = true;
    config.clockStart = 1710504000;   // 2024-03-15 12:00:00
    // Frozen, so the hour cannot move between the boot and the check.
    config.freezeClock = true;
    config.country = 49;
    config.codePage = 850;
    boot();
    DosDateTime now = currentDateTime();
    EXPECT_EQ(now.year, 2024);
    EXPECT_EQ(now.hour, 12);
    EXPECT_EQ(currentCountry(), 49);
    EXPECT_EQ(activeCodePage(), 850);
    // In code page 850, A0h is a small a with acute accent and B5h its capital. In 437, B5h is a
    // line-drawing character, so this answer depends on the configured page.
    EXPECT_EQ(upcase(0xA0), 0xB5);
}

TEST_F(BootTest, AnUnknownCountryStopsTheBootWithAReason) {
    config.country = 999;
    // Called directly, because the boot() helper treats a returned reason as a failure.
    const char* reason = bootMachine(config);
    // ASSERT, since building a std::string from a null pointer below would be undefined.
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(std::string(reason).find("country"), std::string::npos);
}

}  // namespace

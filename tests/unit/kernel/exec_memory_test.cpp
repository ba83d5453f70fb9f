// Where EXEC puts a program's block under each allocation strategy and state of the
// upper-memory link (upper memory first or only, as DOS does), and 5803h refusing a link
// request other than 0 or 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/cpu/interrupts.h"
#include "kernel/dos_errors.h"
#include "kernel/memory/arena.h"
#include "kernel/memory/dos_data.h"
#include "kernel/process/exec.h"
#include "kernel/process/process.h"
#include "machine_fixture.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

constexpr uint16_t PROGRAM = 0x0300;   // the PSP that owns what the arena tests allocate

// Sizes of the free blocks at boot.
constexpr uint16_t REGION1_SIZE = UPPER_GAP_HEADER - UPPER_REGION1_HEADER - 1;      // 0FFFh
constexpr uint16_t REGION2_SIZE = UPPER_MEMORY_END - UPPER_REGION2_HEADER - 1;      // 1000h
constexpr uint16_t CONVENTIONAL_SIZE = UPPER_MEMORY_HEAD - FIRST_MCB_SEGMENT - 1;

struct ProgramMemoryTest : ::testing::Test {
    void SetUp() override {
        std::memset(memory, 0, MEMORY_SIZE);
        initialiseDosData(FIRST_MCB_SEGMENT);
        initialiseArena(FIRST_MCB_SEGMENT);
        setCurrentPsp(PROGRAM);
    }
};

struct PlacementCase {
    const char* name;
    uint16_t strategy;
    bool linked;
    uint16_t need, want;
    uint16_t error;
    uint16_t segment, paragraphs;   // what was taken
};

constexpr uint16_t LOW = FIRST_MCB_SEGMENT + 1;
constexpr uint16_t C800 = UPPER_REGION1_HEADER + 1;
constexpr uint16_t E000 = UPPER_REGION2_HEADER + 1;

// A .COM asks for everything (want FFFFh) and needs little; an .EXE wants its maximum.
constexpr PlacementCase PLACEMENTS[] = {
    {"com, first fit, unlinked", 0x00, false, 0x20, 0xFFFF, DOS_OK, LOW, CONVENTIONAL_SIZE},
    {"com, upper first, unlinked", 0x80, false, 0x20, 0xFFFF, DOS_OK, LOW, CONVENTIONAL_SIZE},
    {"com, plain first fit, linked", 0x00, true, 0x20, 0xFFFF, DOS_OK, LOW, CONVENTIONAL_SIZE},
    {"com, upper first, linked", 0x80, true, 0x20, 0xFFFF, DOS_OK, E000, REGION2_SIZE},
    {"com, upper first, too big for upper", 0x80, true, 0x1001, 0xFFFF, DOS_OK, LOW,
     CONVENTIONAL_SIZE},
    {"com, upper only, linked", 0x40, true, 0x20, 0xFFFF, DOS_OK, E000, REGION2_SIZE},
    {"com, upper only, too big", 0x40, true, 0x1001, 0xFFFF, ERROR_NOT_ENOUGH_MEMORY, 0, 0},
    {"com, upper only, unlinked", 0x40, false, 0x20, 0xFFFF, DOS_OK, LOW, CONVENTIONAL_SIZE},
    {"exe, upper first, fits", 0x80, true, 0x80, 0x100, DOS_OK, C800, 0x100},
    {"exe, upper first, best fit", 0x81, true, 0x80, 0x1000, DOS_OK, E000, 0x1000},
    {"exe, upper first, last fit", 0x82, true, 0x80, 0x100, DOS_OK,
     UPPER_MEMORY_END - 0x100, 0x100},
    // The maximum fits low: taken there in full rather than the largest upper block.
    {"exe, upper first, maximum only low", 0x80, true, 0x800, 0x2000, DOS_OK, LOW, 0x2000},
    {"exe, upper only, maximum too big", 0x40, true, 0x800, 0x2000, DOS_OK, E000,
     REGION2_SIZE},
    {"exe, upper first, maximum nowhere", 0x80, true, 0x800, 0xF000, DOS_OK, E000,
     REGION2_SIZE},
    {"exe, upper first, minimum too big", 0x80, true, 0x1800, 0x2000, DOS_OK, LOW, 0x2000},
    {"exe, nothing anywhere", 0x80, true, 0xF000, 0xFFFF, ERROR_NOT_ENOUGH_MEMORY, 0, 0},
};

TEST_F(ProgramMemoryTest, ProgramBlockFollowsTheStrategysUpperMemoryBits) {
    for (const PlacementCase& c : PLACEMENTS) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_EQ(setAllocationStrategy(c.strategy), DOS_OK);
        ASSERT_EQ(setUpperMemoryLink(c.linked), DOS_OK);
        uint16_t segment = 0xFFFF, paragraphs = 0xFFFF;
        EXPECT_EQ(allocateProgramMemory(c.need, c.want, segment, paragraphs), c.error);
        if (c.error != DOS_OK) {
            // Nothing taken, outputs untouched.
            EXPECT_EQ(segment, 0xFFFF);
            EXPECT_EQ(paragraphs, 0xFFFF);
            EXPECT_EQ(loadMcb(UPPER_REGION2_HEADER).owner, OWNER_FREE);
            EXPECT_EQ(loadMcb(FIRST_MCB_SEGMENT).owner, OWNER_FREE);
            continue;
        }
        EXPECT_EQ(segment, c.segment);
        EXPECT_EQ(paragraphs, c.paragraphs);
        MemoryControlBlock block = loadMcb(uint16_t(segment - 1));
        EXPECT_EQ(block.owner, PROGRAM);
        EXPECT_EQ(block.size, paragraphs);
        EXPECT_EQ(checkArena(), DOS_OK);
    }
}

TEST_F(ProgramMemoryTest, UpperMemoryInUseSendsTheProgramLow) {
    ASSERT_EQ(setAllocationStrategy(0x80), DOS_OK);
    ASSERT_EQ(setUpperMemoryLink(true), DOS_OK);
    uint16_t segment = 0, largest = 0;
    ASSERT_EQ(allocateMemory(REGION2_SIZE, segment, largest), DOS_OK);   // E000h taken
    ASSERT_EQ(allocateMemory(0xF00, segment, largest), DOS_OK);          // most of C800h
    uint16_t paragraphs = 0;
    ASSERT_EQ(allocateProgramMemory(0x100, 0xFFFF, segment, paragraphs), DOS_OK);
    EXPECT_EQ(segment, LOW);
    EXPECT_EQ(paragraphs, CONVENTIONAL_SIZE);
}

// 5803h through the dispatcher: BX 0 and 1 switch the link; any other value is refused with
// error 1 and leaves the link as it was.
TEST_F(ProgramMemoryTest, LinkRequestOtherThanZeroOrOneIsRefused) {
    const struct {
        bool linkedBefore;
        uint16_t bx;
        bool carry;
        uint16_t ax;
        bool linkedAfter;
    } cases[] = {
        {false, 1, false, 0x5803, true},  {true, 0, false, 0x5803, false},
        {false, 2, true, 1, false},       {true, 2, true, 1, true},
        {false, 0xFFFF, true, 1, false},  {true, 0x0100, true, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bx " << c.bx << " linked " << c.linkedBefore);
        ASSERT_EQ(setUpperMemoryLink(c.linkedBefore), DOS_OK);
        Registers r;
        r.ax = 0x5803;
        r.bx = c.bx;
        int21(r);
        EXPECT_EQ(carry(r), c.carry);
        if (c.carry) {
            EXPECT_EQ(r.ax, c.ax);
        }
        EXPECT_EQ(getUpperMemoryLink(), c.linkedAfter);
    }
}

// EXEC of the test programs that say where they were loaded.
struct PlacedExecTest : KernelMachineTest {
    void SetUp() override {
        KernelMachineTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* name : {"WHERE.COM", "WHEREEXE.EXE"})
            fs::copy_file(KELVASH_BINARY_DIR "/programs/" + std::string(name), c + "/" + name);
    }

    // Runs `program` with standard output into a file and gives what it printed.
    std::string run(const char* program) {
        uint16_t tail = 0, largest = 0;
        EXPECT_EQ(allocateMemory(2, tail, largest), DOS_OK);
        writeByte(tail, 0, 0);
        writeByte(tail, 1, '\r');
        ExecParameters parameters;
        parameters.commandTail = {tail, 0};
        parameters.fcb1 = parameters.fcb2 = {tail, 2};
        std::string path = c + "/.out";
        fflush(stdout);
        int saved = dup(1);
        int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        close(out);
        uint16_t status = execProgram(program, parameters);
        dup2(saved, 1);
        close(saved);
        freeMemory(tail);
        EXPECT_EQ(status, DOS_OK);
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(PlacedExecTest, ProgramsGoHighUnderUpperFirstWithTheLinkOn) {
    const struct {
        const char* program;
        uint16_t strategy;
        bool linked;
        const char* output;
    } cases[] = {
        {"WHERE.COM", 0x00, false, "program low, environment low\r\n"},
        {"WHERE.COM", 0x80, false, "program low, environment low\r\n"},
        {"WHERE.COM", 0x80, true, "program upper E000, environment upper C800\r\n"},
        {"WHERE.COM", 0x40, true, "program upper E000, environment upper C800\r\n"},
        {"WHERE.COM", 0x00, true, "program low, environment low\r\n"},
        {"WHEREEXE.EXE", 0x80, true, "program upper C800 size 0136, environment upper C800\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " strategy " + std::to_string(c.strategy) +
                     (c.linked ? " linked" : ""));
        ASSERT_EQ(setAllocationStrategy(c.strategy), DOS_OK);
        ASSERT_EQ(setUpperMemoryLink(c.linked), DOS_OK);
        std::string output = run(c.program);
        ASSERT_EQ(setAllocationStrategy(0), DOS_OK);
        ASSERT_EQ(setUpperMemoryLink(false), DOS_OK);
        EXPECT_EQ(output, c.output);
    }
}

}  // namespace

// EXEC and termination with the built DOS test programs: exit codes and kinds, what programs
// print, the arena after they end, nesting, resident programs, faults that end a program but
// never the caller, and the secondary shell hand-off.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/console/console_output.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/memory/arena.h"
#include "kernel/process/exec.h"
#include "kernel/process/process.h"
#include "machine_fixture.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

const std::string PROGRAMS = KELVASH_BINARY_DIR "/programs/";

// Every block of the conventional chain as (owner, size), to compare before and after a run.
// Neighbouring free blocks count as one: DOS joins them only when it next allocates.
std::vector<std::pair<uint16_t, uint16_t>> arenaSnapshot() {
    std::vector<std::pair<uint16_t, uint16_t>> blocks;
    uint16_t header = firstMemoryControlBlock();
    for (int i = 0; i < 1000; ++i) {
        MemoryControlBlock block = loadMcb(header);
        if (block.owner == OWNER_FREE && !blocks.empty() && blocks.back().first == OWNER_FREE)
            blocks.back().second = uint16_t(blocks.back().second + block.size + 1);
        else
            blocks.push_back({uint16_t(block.owner), uint16_t(block.size)});
        if (block.signature != MCB_MEMBER || header >= CONVENTIONAL_END - 1) break;
        header = uint16_t(header + block.size + 1);
    }
    return blocks;
}

// A host descriptor pointed at a file for the duration of a run.
struct Redirect {
    int fd, saved;
    std::string path;
    Redirect(int which, const std::string& file, bool input) : fd(which), path(file) {
        saved = dup(fd);
        int target = input ? open(file.c_str(), O_RDONLY)
                           : open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(target, fd);
        close(target);
    }
    ~Redirect() { restore(); }
    void restore() {
        if (saved < 0) return;
        kernel::flushConsoleOutput();
        dup2(saved, fd);
        close(saved);
        saved = -1;
    }
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

uint8_t secondaryWasCurrent = 0;
uint16_t secondaryPsp = 0;
std::string secondaryTail;
std::string secondaryTrailer;

uint8_t fakeSecondaryShell(uint16_t psp) {
    secondaryPsp = psp;
    uint8_t length = readByte(psp, PSP_COMMAND_TAIL);
    secondaryTail.assign(reinterpret_cast<const char*>(hostAddress(psp, PSP_COMMAND_TAIL + 1)),
                         length);
    const char* at = reinterpret_cast<const char*>(hostAddress(readWord(psp, PSP_ENVIRONMENT), 0));
    while (*at) at += std::strlen(at) + 1;
    secondaryTrailer = at + 3;
    secondaryWasCurrent = currentPsp() == psp;
    return 42;
}

struct ExecTest : KernelMachineTest {
    uint16_t scratch = 0;   // a block of 1 KB for the tail, FCBs and exchange buffers

    void SetUp() override {
        makeFolders();
        if (HasFatalFailure()) return;
        config.drives.push_back({'A', "", false});
        config.freezeClock = true;
        ASSERT_NO_FATAL_FAILURE(boot());
        for (const auto& entry : fs::directory_iterator(PROGRAMS))
            fs::copy_file(entry.path(), c + "/" + entry.path().filename().string());
        uint16_t largest = 0;
        ASSERT_EQ(allocateMemory(64, scratch, largest), DOS_OK);
    }
    void TearDown() override {
        freeMemory(scratch);
        KernelMachineTest::TearDown();
    }

    // EXEC of `program` with `arguments` as the tail (FCBs parsed by 29h like the shell does).
    uint16_t exec(const char* program, const std::string& arguments) {
        uint8_t* tail = hostAddress(scratch, 0);
        tail[0] = uint8_t(arguments.size());
        std::memcpy(tail + 1, arguments.data(), arguments.size());
        tail[1 + arguments.size()] = '\r';
        Registers r;
        r.ax = 0x2901;
        r.ds = scratch;
        r.si = 1;
        r.es = scratch;
        r.di = 0x90;
        int21(r);
        r.ax = 0x2901;
        r.di = 0xB0;
        int21(r);
        ExecParameters parameters;
        parameters.commandTail = {scratch, 0};
        parameters.fcb1 = {scratch, 0x90};
        parameters.fcb2 = {scratch, 0xB0};
        return execProgram(program, parameters);
    }

    // Runs with standard output (and error) into files; gives what was written.
    uint16_t run(const char* program, const std::string& arguments, std::string& out,
                 std::string* err = nullptr, const std::string* input = nullptr) {
        std::string outPath = c + "/.out", errPath = c + "/.err", inPath = c + "/.in";
        if (input) std::ofstream(inPath, std::ios::binary) << *input;
        uint16_t result;
        {
            Redirect o(1, outPath, false), e(2, errPath, false);
            Redirect* i = input ? new Redirect(0, inPath, true) : nullptr;
            result = exec(program, arguments);
            delete i;
        }
        out = readAll(outPath);
        if (err) *err = readAll(errPath);
        return result;
    }
};

struct ProgramCase {
    const char* program;
    const char* arguments;
    uint16_t exitCodeAndKind;
    const char* output;
};

TEST_F(ExecTest, ProgramsEndWithTheirCodeAndOutputAndFreeTheirMemory) {
    const ProgramCase cases[] = {
        {"TINY.COM", "", 0x0000, ""},
        {"EXITCODE.COM", " 7", 0x0007, ""},
        {"EXITCODE.COM", " 255", 0x00FF, ""},
        {"C:\\ARGS.COM", " hello world.txt",
         0, "tail 16 [ hello world.txt]\r\nfcb1 0:HELLO      \r\nfcb2 0:WORLD   TXT\r\n"},
        {"ARGS.COM", " a:x.c *.b", 0, "tail 10 [ a:x.c *.b]\r\nfcb1 1:X       C  \r\nfcb2 0:????????B  \r\n"},
        {"ARGS.COM", "", 0, "tail 0 []\r\nfcb1 0:           \r\nfcb2 0:           \r\n"},
        {"HELLOEXE.EXE", "", 40, "Hello from an EXE\r\n"},
        {"IDLE.COM", "", 5, ""},
        {"HOOK21.COM", "", 3, "chained\r\nchained\r\nchained\r\n"},
        {"RUNCMD.COM", " C:\\EXITCODE.COM 9", 9, "exit 9 kind 0\r\n"},
        {"RUNCMD.COM", " RUNCMD.COM RUNCMD.COM EXITCODE.COM 12", 12,
         "exit 12 kind 0\r\nexit 12 kind 0\r\nexit 12 kind 0\r\n"},
        {"RUNCMD.COM", " NOSUCH.COM", 255, "exec error 2\r\n"},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(std::string(c.program) + c.arguments);
        auto before = arenaSnapshot();
        FarPointer int22 = getVector(0x22), int23 = getVector(0x23), int24 = getVector(0x24);
        std::string out;
        ASSERT_EQ(run(c.program, c.arguments, out), DOS_OK);
        EXPECT_EQ(lastExitCode(), c.exitCodeAndKind);
        EXPECT_EQ(out, c.output);
        EXPECT_EQ(arenaSnapshot(), before);
        EXPECT_EQ(currentPsp(), shellPsp());
        EXPECT_TRUE(getVector(0x22) == int22 && getVector(0x23) == int23 &&
                    getVector(0x24) == int24);
        EXPECT_EQ(programDepth(), 0);
    }
}

TEST_F(ExecTest, ProbedServicesAnswerAsDosDoes) {
    std::string out;
    ASSERT_EQ(run("PROBE.COM", "", out), DOS_OK);
    EXPECT_EQ(out,
              "version 5.0\r\n"
              "psp-cs 0\r\n"
              "dta 0080\r\n"
              "stack FFFE 0\r\n"
              "unknown 1 1\r\n"
              "swap 1 1\r\n"
              "extended 2 8\r\n"
              "multiplex 0\r\n"
              "memory 0 0\r\n"
              "path C:\\PROBE.COM\r\n");
}

TEST_F(ExecTest, FilterReadsStandardInputToItsEnd) {
    std::string out, input = "Mixed Case\r\nline two\r\n";
    ASSERT_EQ(run("UPCASE.COM", "", out, nullptr, &input), DOS_OK);
    EXPECT_EQ(out, "MIXED CASE\r\nLINE TWO\r\n");
    EXPECT_EQ(lastExitCode(), 0);
}

TEST_F(ExecTest, LoadErrorsLeaveNothingBehind) {
    fs::create_directory(c + "/dir.com");
    std::ofstream(c + "/trunc.exe", std::ios::binary) << "MZ\x10\x00\x05\x00";
    struct { const char* path; uint16_t error; } cases[] = {
        {"NOSUCH.COM", ERROR_FILE_NOT_FOUND},
        {"C:\\NODIR\\X.COM", ERROR_PATH_NOT_FOUND},
        {"DIR.COM", ERROR_ACCESS_DENIED},
    };
    auto before = arenaSnapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(exec(c.path, ""), c.error);
        EXPECT_EQ(arenaSnapshot(), before);
        EXPECT_EQ(currentPsp(), shellPsp());
    }
}

// A fix-up is applied only inside the load image: one aimed at the block's memory control
// block (just below the PSP) would break the memory chain.
TEST_F(ExecTest, RelocationsOutsideTheImageAreSkipped) {
    std::string header(32, '\0');
    auto put = [&](size_t at, uint16_t value) {
        header[at] = char(value & 0xFF);
        header[at + 1] = char(value >> 8);
    };
    put(0x00, 0x5A4D);
    put(0x02, 32 + 16);   // bytes in the last (only) page
    put(0x04, 1);         // pages
    put(0x06, 2);         // relocations
    put(0x08, 2);         // header paragraphs
    put(0x0C, 0xFFFF);    // maximum allocation
    put(0x10, 0x100);     // SP
    put(0x18, 0x1C);      // the (offset, segment) pairs: the first in the header's last bytes,
    put(0x1C, 0x0004);    // the image's word at offset 4,
    // the second in the image's first bytes: offset 0 of segment -11h, the memory control
    // block one paragraph below the 10h-paragraph PSP.
    std::string image = std::string("\x00\x00\xEF\xFF\x34\x12", 6) + std::string(10, '\x90');
    std::ofstream(c + "/reloc.exe", std::ios::binary) << header << image;

    ExecParameters parameters;
    FarPointer entry, stack;
    ASSERT_EQ(loadProgram("C:\\RELOC.EXE", parameters, entry, stack), DOS_OK);
    EXPECT_EQ(checkArena(), DOS_OK);
    EXPECT_EQ(readWord(entry.segment, 4), uint16_t(0x1234 + entry.segment));
}

TEST_F(ExecTest, NoRoomForTheProgramIsError8) {
    uint16_t hog = 0, largest = 0;
    allocateMemory(0xFFFF, hog, largest);
    ASSERT_EQ(allocateMemory(uint16_t(largest - 8), hog, largest), DOS_OK);
    auto before = arenaSnapshot();
    EXPECT_EQ(exec("EXITCODE.COM", " 1"), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(arenaSnapshot(), before);
    freeMemory(hog);
}

struct FaultCase {
    const char* program;
    const char* output;
    const char* message;
};

TEST_F(ExecTest, FaultsEndTheProgramWithAMessageAndTheCallerGoesOn) {
    const FaultCase cases[] = {
        {"BADOP.COM", "before\r\n", "Invalid opcode at "},
        {"HALT.COM", "", "Halt with interrupts off at "},
        {"OUTSIDE.COM", "before\r\n", "Memory access beyond the machine's memory at "},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.program);
        auto before = arenaSnapshot();
        std::string out, err;
        ASSERT_EQ(run(c.program, "", out, &err), DOS_OK);
        EXPECT_EQ(lastExitCode(), uint16_t(EXIT_CRITICAL_ERROR << 8 | EXIT_CODE_CRASHED));
        EXPECT_EQ(out, c.output);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(arenaSnapshot(), before);
    }
    // A faulting child of a program ends alone: its parent reports it and goes on.
    const struct { const char* arguments; const char* output; } nested[] = {
        {" BADOP.COM", "before\r\nexit 255 kind 2\r\n"},
        {" HALT.COM", "exit 255 kind 2\r\n"},
        {" OUTSIDE.COM", "before\r\nexit 255 kind 2\r\n"},
    };
    for (const auto& c : nested) {
        SCOPED_TRACE(c.arguments);
        std::string out;
        ASSERT_EQ(run("RUNCMD.COM", c.arguments, out), DOS_OK);
        EXPECT_EQ(out, c.output);
        EXPECT_EQ(lastExitCode(), 0x00FF);
    }
}

TEST_F(ExecTest, CtrlCOnStandardInputEndsTheProgramThroughInt23) {
    std::string out, input = "\x03";
    ASSERT_EQ(run("LOOP.COM", "", out, nullptr, &input), DOS_OK);
    EXPECT_EQ(high(lastExitCode()), EXIT_CTRL_BREAK);
    EXPECT_NE(out.find("^C"), std::string::npos) << out;
}

TEST_F(ExecTest, HostInterruptEndsAProgramInATightLoop) {
    std::thread interrupter([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(getpid(), SIGINT);
    });
    std::string out;
    uint16_t result = run("SPIN.COM", "", out);
    interrupter.join();
    ASSERT_EQ(result, DOS_OK);
    EXPECT_EQ(high(lastExitCode()), EXIT_CTRL_BREAK);
    EXPECT_EQ(out.substr(0, 10), "spinning\r\n");
}

TEST_F(ExecTest, ResidentProgramClaimsItsCommandThroughTheMultiplexInterrupt) {
    // Name buffer at 100h (length byte, then the name), line at 200h (max, length, text).
    auto ask = [this](uint16_t function, const char* name, const char* line) {
        uint8_t* n = hostAddress(scratch, 0x100);
        n[0] = uint8_t(std::strlen(name));
        std::memset(n + 1, ' ', 11);
        std::memcpy(n + 1, name, std::strlen(name));
        uint8_t* l = hostAddress(scratch, 0x1F0);
        l[0] = 0xFF;
        l[1] = uint8_t(std::strlen(line));
        std::memcpy(l + 2, line, std::strlen(line));
        l[2 + std::strlen(line)] = '\r';
        Registers r;
        r.ax = function;
        r.dx = 0xFFFF;
        r.cx = uint16_t(-int(std::strlen(line)));
        r.bx = 0x1F0;
        r.si = 0x100;
        r.ds = r.es = scratch;
        raiseInterrupt(0x2F, r);
        return r;
    };
    EXPECT_EQ(low(ask(0xAE00, "TSRHELLO", "TSRHELLO x").ax), 0);

    std::string out, err;
    ASSERT_EQ(run("TSRCMD.COM", "", out, &err), DOS_OK) << out << err;
    EXPECT_EQ(out, "TSRHELLO installed\r\n");
    EXPECT_EQ(lastExitCode(), uint16_t(EXIT_RESIDENT << 8));

    EXPECT_EQ(low(ask(0xAE00, "OTHER", "OTHER x").ax), 0);
    EXPECT_EQ(low(ask(0xAE00, "TSRHELLO", "TSRHELLO a b").ax), 0xFF);
    std::string outPath = c + "/.out";
    {
        Redirect o(1, outPath, false);
        ask(0xAE01, "TSRHELLO", "TSRHELLO a b");
    }
    EXPECT_EQ(readAll(outPath), "TSRHELLO ran:TSRHELLO a b\r\n");
    EXPECT_EQ(readByte(scratch, 0x100), 0);
}

TEST_F(ExecTest, TheShellsOwnFileRunsTheRegisteredSecondaryShell) {
    auto before = arenaSnapshot();
    EXPECT_EQ(exec("Z:\\COMMAND.COM", " /C ECHO hi"), ERROR_BAD_FORMAT);   // none registered
    EXPECT_EQ(arenaSnapshot(), before);
    setSecondaryShellEntry(fakeSecondaryShell);
    EXPECT_EQ(exec("Z:\\COMMAND.COM", " /C ECHO hi"), DOS_OK);
    setSecondaryShellEntry(nullptr);
    EXPECT_EQ(lastExitCode(), 42);
    EXPECT_EQ(secondaryTail, " /C ECHO hi");
    EXPECT_EQ(secondaryTrailer, "Z:\\COMMAND.COM");
    EXPECT_EQ(secondaryWasCurrent, 1);
    EXPECT_EQ(readWord(secondaryPsp, PSP_PARENT), shellPsp());
    EXPECT_EQ(currentPsp(), shellPsp());
    EXPECT_EQ(arenaSnapshot(), before);
}

TEST_F(ExecTest, DispatcherServesTheShellWithNoProgramRunning) {
    struct { uint16_t ax; bool carry; uint16_t answer; } cases[] = {
        {0xEE00, true, 1},     // unknown function
        {0x4BFE, true, 1},     // kernel swap: not offered
        {0x4BFD, true, 1},
        {0x4D00, false, 0},    // exit code of the last child
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ax);
        Registers r;
        r.ax = c.ax;
        r.dx = 0x564E;
        int21(r);
        EXPECT_EQ(carry(r), c.carry);
        EXPECT_EQ(r.ax, c.answer);
    }
    Registers r;
    r.ax = 0x3000;
    int21(r);
    EXPECT_EQ(low(r.ax), DOS_MAJOR_VERSION);
    r.ax = 0x6200;
    int21(r);
    EXPECT_EQ(r.bx, shellPsp());
}

}  // namespace

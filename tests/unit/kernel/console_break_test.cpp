// The console around Ctrl-C and the end of input: a write that meets a waiting Ctrl-C goes on
// when the INT 23h handler lets the caller go on, and a critical-error handler that asks for
// a key after the keyboard input has ended gets its error answered Fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/console/console_output.h"
#include "kernel/console/console.h"
#include "kernel/console/terminal.h"
#include "kernel/cpu/cpu.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/devices/critical_error.h"
#include "kernel/devices/devices.h"
#include "kernel/dos_errors.h"
#include "kernel/files/handles.h"
#include "kernel/memory/arena.h"
#include "kernel/process/exec.h"
#include "kernel/process/process.h"
#include "machine_fixture.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

// Boots a machine whose standard input is `input` (a pipe, written and closed first) and
// whose standard output and error are files read back afterwards.
struct BreakConsoleTest : KernelMachineTest {
    int savedInput = -1, savedOutput = -1, savedError = -1;

    void SetUp() override {
        makeFolders();
        savedInput = dup(0);
        savedOutput = dup(1);
        savedError = dup(2);
    }
    void TearDown() override {
        shutdownMachine();   // while standard input is still the test's own terminal or pipe
        restoreStreams();
        close(savedInput);
        close(savedOutput);
        close(savedError);
        hostBreaks = 0;
        KernelMachineTest::TearDown();
    }
    void restoreStreams() {
        kernel::flushConsoleOutput();
        fflush(stdout);
        dup2(savedInput, 0);
        dup2(savedOutput, 1);
        dup2(savedError, 2);
    }
    void boot(std::string_view input) {
        ASSERT_NO_FATAL_FAILURE(pipeIntoStandardInput(input));
        fflush(stdout);
        redirectIntoFile(1, root + "/stdout");
        redirectIntoFile(2, root + "/stderr");
        ASSERT_NO_FATAL_FAILURE(KernelMachineTest::boot());
    }
    std::string stream(const char* name) {
        kernel::flushConsoleOutput();
        std::ifstream in(root + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Puts `bytes` in a fresh block and points INT 23h there.
    void breakHandlerInMemory(const std::vector<uint8_t>& bytes) {
        uint16_t segment = 0, largest = 0;
        ASSERT_EQ(allocateMemory(4, segment, largest), DOS_OK);
        std::memcpy(hostAddress(segment, 0), bytes.data(), bytes.size());
        invalidateCode(linearAddress(segment, 0), linearAddress(segment, 16));
        setVector(0x23, {segment, 0});
    }
};

int breaksSeen = 0;
void countingBreakHandler(Registers& r) {
    ++breaksSeen;
    setCarry(r, false);
}
void endingBreakHandler(Registers& r) {
    ++breaksSeen;
    setCarry(r, true);
}

// Writes "abc" on handle 1 (CON) with a Ctrl-C waiting.
uint16_t writeAbc(uint16_t& done) {
    static const uint8_t TEXT[] = {'a', 'b', 'c'};
    return writeHandle(1, TEXT, 3, done);
}

TEST_F(BreakConsoleTest, WriteGoesOnWhenTheBreakHandlerLetsTheCallerGoOn) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;   // empty: the counting native handler
    } cases[] = {
        {"native, carry clear", {}},
        {"iret", {0xCF}},
        {"stc iret", {0xF9, 0xCF}},
        {"clc retf", {0xF8, 0xCB}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot("\x03" "z");
        breaksSeen = 0;
        if (c.bytes.empty())
            setVector(0x23, installNativeHandler(countingBreakHandler));
        else
            breakHandlerInMemory(c.bytes);
        uint16_t done = 0;
        EXPECT_EQ(writeAbc(done), DOS_OK);
        EXPECT_EQ(done, 3);
        EXPECT_FALSE(ctrlBreakPending());
        EXPECT_EQ(readKeyboard(), 0x2C7A);   // the key after the Ctrl-C stays
        restoreStreams();
        EXPECT_EQ(stream("stdout"), "^C\r\nabc");
        if (c.bytes.empty()) {
            EXPECT_EQ(breaksSeen, 1);
        }
    }
}

// With no program in the CPU there is nobody to end: a handler asking for the end (DOS's
// default) leaves the native caller going on, and its write with it.
TEST_F(BreakConsoleTest, WriteGoesOnWhenNoProgramCanBeEnded) {
    boot("\x03");
    breaksSeen = 0;
    setVector(0x23, installNativeHandler(endingBreakHandler));
    uint16_t done = 0;
    uint16_t status = writeAbc(done);
    bool ended = checkCtrlBreak(true);
    restoreStreams();
    EXPECT_EQ(status, DOS_OK);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(breaksSeen, 1);
    EXPECT_FALSE(ended);
    EXPECT_EQ(stream("stdout"), "^C\r\nabc");
}

// A program in the CPU hooks INT 23h with `handler`, writes "abc" with 40h on handle 1 and
// exits with AL = the count written.
std::vector<uint8_t> writingProgram(std::vector<uint8_t> handler) {
    std::vector<uint8_t> code = {
        0xB8, 0x23, 0x25,         // mov ax, 2523h
        0xBA, 0x1C, 0x01,         // mov dx, handler
        0xCD, 0x21,               // int 21h
        0xB4, 0x40,               // mov ah, 40h
        0xBB, 0x01, 0x00,         // mov bx, 1
        0xB9, 0x03, 0x00,         // mov cx, 3
        0xBA, 0x19, 0x01,         // mov dx, text
        0xCD, 0x21,               // int 21h
        0xB4, 0x4C,               // mov ah, 4Ch
        0xCD, 0x21,               // int 21h
        'a', 'b', 'c',            // text (119h)
    };
    code.insert(code.end(), handler.begin(), handler.end());   // handler (11Ch)
    return code;
}

TEST_F(BreakConsoleTest, ProgramsWriteGoesOnOrEndsAsItsBreakHandlerSays) {
    const struct {
        const char* name;
        std::vector<uint8_t> handler;
        uint16_t exitCodeAndKind;
        const char* output;
    } cases[] = {
        {"iret", {0xCF}, 0x0003, "^C\r\nabc"},
        {"clc retf", {0xF8, 0xCB}, 0x0003, "^C\r\nabc"},
        {"stc retf", {0xF9, 0xCB}, uint16_t(EXIT_CTRL_BREAK << 8), "^C\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> program = writingProgram(c.handler);
        std::ofstream(root + "/c/WRITE.COM", std::ios::binary)
            .write(reinterpret_cast<const char*>(program.data()), std::streamsize(program.size()));
        boot("\x03");
        uint16_t tail = 0, largest = 0;
        ASSERT_EQ(allocateMemory(2, tail, largest), DOS_OK);
        writeByte(tail, 0, 0);
        writeByte(tail, 1, '\r');
        ExecParameters parameters;
        parameters.commandTail = {tail, 0};
        parameters.fcb1 = parameters.fcb2 = {tail, 2};
        uint16_t status = execProgram("C:\\WRITE.COM", parameters);
        restoreStreams();
        EXPECT_EQ(status, DOS_OK);
        EXPECT_EQ(lastExitCode(), c.exitCodeAndKind);
        EXPECT_EQ(stream("stdout"), c.output);
    }
}

// INT 24h handlers in memory that read a key (or do not) and then answer.
const std::vector<uint8_t> READ_08H_THEN_RETRY = {0xB4, 0x08, 0xCD, 0x21, 0xB0, 0x01, 0xCF};
const std::vector<uint8_t> READ_07H_THEN_IGNORE = {0xB4, 0x07, 0xCD, 0x21, 0xB0, 0x00, 0xCF};
const std::vector<uint8_t> READ_BIOS_THEN_RETRY = {0xB4, 0x00, 0xCD, 0x16, 0xB0, 0x01, 0xCF};
const std::vector<uint8_t> STATUS_THEN_RETRY = {0xB4, 0x0B, 0xCD, 0x21, 0xB0, 0x01, 0xCF};

TEST_F(BreakConsoleTest, HandlerAskingForAKeyAfterTheInputEndedIsAnsweredFail) {
    const struct {
        const char* name;
        const char* input;
        const std::vector<uint8_t>* handler;
        uint8_t allowed;
        CriticalAnswer answer;
    } cases[] = {
        {"08h at the end", "", &READ_08H_THEN_RETRY, CRITICAL_ALLOW_ALL, CriticalAnswer::Fail},
        {"07h at the end", "", &READ_07H_THEN_IGNORE, CRITICAL_ALLOW_ALL, CriticalAnswer::Fail},
        {"16h at the end", "", &READ_BIOS_THEN_RETRY, CRITICAL_ALLOW_ALL, CriticalAnswer::Fail},
        {"08h with a key", "r", &READ_08H_THEN_RETRY, CRITICAL_ALLOW_ALL, CriticalAnswer::Retry},
        {"07h with a key", "i", &READ_07H_THEN_IGNORE, CRITICAL_ALLOW_ALL, CriticalAnswer::Ignore},
        {"16h with a key", "r", &READ_BIOS_THEN_RETRY, CRITICAL_ALLOW_ALL, CriticalAnswer::Retry},
        {"no key read", "", &STATUS_THEN_RETRY, CRITICAL_ALLOW_ALL, CriticalAnswer::Retry},
        // Fail not allowed: Abort, which with no program to end comes back as Fail.
        {"fail not allowed", "", &READ_08H_THEN_RETRY, CRITICAL_ALLOW_RETRY,
         CriticalAnswer::Fail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot(c.input);
        uint16_t segment = 0, largest = 0;
        ASSERT_EQ(allocateMemory(4, segment, largest), DOS_OK);
        std::memcpy(hostAddress(segment, 0), c.handler->data(), c.handler->size());
        invalidateCode(linearAddress(segment, 0), linearAddress(segment, 16));
        setVector(0x24, {segment, 0});
        CriticalAnswer answer = raiseCriticalError(0, false, CRITICAL_AREA_DIRECTORY,
                                                   CRITICAL_NOT_READY, nullptr, c.allowed);
        restoreStreams();
        EXPECT_EQ(int(answer), int(c.answer));
    }
}

// The shell's own use: a device error retried while the input has ended stops at Fail.
TEST_F(BreakConsoleTest, RetryWithTheInputEndedDoesNotLoop) {
    boot("");
    uint16_t segment = 0, largest = 0;
    ASSERT_EQ(allocateMemory(4, segment, largest), DOS_OK);
    std::memcpy(hostAddress(segment, 0), READ_08H_THEN_RETRY.data(), READ_08H_THEN_RETRY.size());
    invalidateCode(linearAddress(segment, 0), linearAddress(segment, 16));
    setVector(0x24, {segment, 0});
    uint16_t handle = 0, done = 0;
    ASSERT_EQ(openDevice(DeviceId::Printer1, 1, handle), DOS_OK);
    static const uint8_t TEXT[] = {'x'};
    uint16_t status = writeHandle(handle, TEXT, 1, done);
    restoreStreams();
    EXPECT_EQ(status, ERROR_FAIL_I24);
    EXPECT_EQ(done, 0);
}

// A terminal (a pseudo-terminal here) that sends more keys in one go than the key queue holds
// (a pasted line): every key arrives, in order.
TEST_F(BreakConsoleTest, KeysBeyondTheQueueFromOneTerminalReadAllArrive) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    redirectIntoFile(1, root + "/stdout");
    redirectIntoFile(2, root + "/stderr");
    dup2(terminal, 0);
    close(terminal);
    ASSERT_NO_FATAL_FAILURE(KernelMachineTest::boot());
    ASSERT_TRUE(keyboardIsTerminal());
    std::string pasted;
    for (int i = 0; i < 200; ++i) pasted += char('A' + i % 26);
    ASSERT_EQ(write(master, pasted.data(), pasted.size()), ssize_t(pasted.size()));
    // Keys as long as they come (a lost one must not leave the test waiting for ever).
    std::string received;
    uint16_t key = 0;
    for (int idle = 0; received.size() < pasted.size() && idle < 100;) {
        if (!peekKeyboard(key)) {
            ++idle;
            usleep(10000);
            continue;
        }
        received += char(readKeyboard() & 0xFF);
    }
    restoreConsole();
    restoreStreams();
    close(master);
    EXPECT_EQ(received, pasted);
}

}  // namespace

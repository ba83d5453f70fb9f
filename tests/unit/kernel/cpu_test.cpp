// The CPU and the vector table: interrupts raised from native code into handlers in memory,
// the Ctrl-Break return protocol, native stubs, and wild jumps ending the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/clock/clock.h"
#include "kernel/cpu/cpu.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/dos_errors.h"
#include "kernel/memory/arena.h"
#include "kernel/process/exec.h"
#include "kernel/process/process.h"
#include "machine_fixture.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

struct CpuTest : KernelMachineTest {
    uint16_t code = 0;

    void SetUp() override {
        KernelMachineTest::SetUp();
        if (HasFatalFailure()) return;
        uint16_t largest = 0;
        ASSERT_EQ(allocateMemory(64, code, largest), DOS_OK);
    }

    // Puts `bytes` at code:offset and points vector `number` there; like any loader it drops
    // what the engine translated there before.
    void handler(uint8_t number, std::vector<uint8_t> bytes, uint16_t offset = 0) {
        std::memcpy(hostAddress(code, offset), bytes.data(), bytes.size());
        invalidateCode(linearAddress(code, offset), linearAddress(code, offset) + 16);
        setVector(number, {code, offset});
    }
};

TEST_F(CpuTest, RaisedInterruptRunsTheHandlerInMemoryAndComesBack) {
    // mov ax,1234h; mov bx,ds; stc; retf 2  (answers carry like DOS services do)
    handler(0x60, {0xB8, 0x34, 0x12, 0x8C, 0xDB, 0xF9, 0xCA, 0x02, 0x00});
    Registers r;
    r.ds = 0x4321;
    raiseInterrupt(0x60, r);
    EXPECT_EQ(r.ax, 0x1234);
    EXPECT_EQ(r.bx, 0x4321);
    EXPECT_TRUE(carry(r));
    EXPECT_EQ(r.ss, 0);
    EXPECT_EQ(r.sp, 0);

    // A handler in memory that calls a native service through INT 21h and chains to a
    // native stub: mov ah,62h; int 21h; int 61h; iret
    FarPointer native = installNativeHandler([](Registers& regs) { regs.cx = 0xBEEF; });
    setVector(0x61, native);
    handler(0x62, {0xB4, 0x62, 0xCD, 0x21, 0xCD, 0x61, 0xCF}, 0x40);
    Registers s;
    raiseInterrupt(0x62, s);
    EXPECT_EQ(s.bx, currentPsp());
    EXPECT_EQ(s.cx, 0xBEEF);
}

TEST_F(CpuTest, SameNativeHandlerGetsTheSameStub) {
    NativeHandler h = [](Registers&) {};
    FarPointer a = installNativeHandler(h), b = installNativeHandler(h);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(nativeHandlerAt(a), h);
    EXPECT_EQ(nativeHandlerAt({code, 0}), nullptr);
}

TEST_F(CpuTest, CtrlBreakHandlerEndsTheProgramOnlyByFarReturnWithCarry) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ends;
    } cases[] = {
        {"iret", {0xCF}, false},
        {"stc iret", {0xF9, 0xCF}, false},
        {"stc retf", {0xF9, 0xCB}, true},
        {"clc retf", {0xF8, 0xCB}, false},
        {"stc retf 2", {0xF9, 0xCA, 0x02, 0x00}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handler(0x23, c.bytes);
        EXPECT_EQ(raiseBreakInterrupt(), c.ends);
    }
    setVector(0x23, installNativeHandler([](Registers& r) { setCarry(r, true); }));
    EXPECT_TRUE(raiseBreakInterrupt());
}

TEST_F(CpuTest, CodeRewrittenAfterItRanRunsAsWrittenOnceItsRangeIsDropped) {
    // mov ax,1111h; iret -- run, then rewritten to mov ax,2222h; iret and run again
    handler(0x63, {0xB8, 0x11, 0x11, 0xCF});
    Registers r;
    raiseInterrupt(0x63, r);
    EXPECT_EQ(r.ax, 0x1111);
    hostAddress(code, 1)[0] = 0x22;
    hostAddress(code, 2)[0] = 0x22;
    invalidateCode(linearAddress(code, 0), linearAddress(code, 4));
    Registers s;
    raiseInterrupt(0x63, s);
    EXPECT_EQ(s.ax, 0x2222);
}

// Register-only calls are answered inside the engine's translated code; through the
// interrupt hook they must give the same registers and flags, and a vector that a program
// hooks later must reach its handler even from code that has run before.
struct RegisterOnlyCall {
    uint8_t number;
    uint16_t ax;
    bool ticks;   // CX:DX count timer ticks, which go on while the clock is frozen
};
constexpr RegisterOnlyCall REGISTER_ONLY_CALLS[] = {
    {0x21, 0x1900, false}, {0x21, 0x2A00, false}, {0x21, 0x2C00, false},
    {0x21, 0x2F00, false}, {0x21, 0x3000, false}, {0x21, 0x3521, false},
    {0x21, 0x3508, false}, {0x21, 0x5100, false}, {0x21, 0x6200, false},
    {0x1A, 0x0000, true},  {0x1A, 0x0200, false}, {0x1A, 0x0400, false},
};

// INT n at code:0, reached by a raised interrupt; RETF 2 leaves the answer's flags.
Registers callThroughCpu(CpuTest& test, uint8_t number, uint16_t ax) {
    test.handler(0x60, {0xCD, number, 0xCA, 0x02, 0x00});
    Registers r;
    r.ax = ax;
    r.bx = 0x1111;
    r.cx = 0x2222;
    r.dx = 0x3333;
    r.si = 0x4444;
    r.di = 0x5555;
    r.bp = 0x6666;
    r.ds = 0x0777;
    r.es = 0x0888;
    r.flags = 0x08D7;   // OF SF ZF AF PF CF
    raiseInterrupt(0x60, r);
    return r;
}

TEST_F(CpuTest, RegisterOnlyCallsAnswerTheSameInsideTranslatedCodeAsThroughTheHook) {
    initialiseClock(true, 645453296, true);   // 1990-06-15 12:34:56, frozen
    for (const RegisterOnlyCall& call : REGISTER_ONLY_CALLS) {
        SCOPED_TRACE(testing::Message() << std::hex << "INT " << int(call.number)
                                        << " AX " << call.ax);
        setRegisterOnlyInterrupts(false);
        Registers hooked = callThroughCpu(*this, call.number, call.ax);
        setRegisterOnlyInterrupts(true);
        Registers inside = callThroughCpu(*this, call.number, call.ax);
        EXPECT_EQ(inside.ax, hooked.ax);
        EXPECT_EQ(inside.bx, hooked.bx);
        if (call.ticks) {
            uint32_t before = uint32_t(hooked.cx) << 16 | hooked.dx;
            uint32_t after = uint32_t(inside.cx) << 16 | inside.dx;
            EXPECT_LE(after - before, 1u);
        } else {
            EXPECT_EQ(inside.cx, hooked.cx);
            EXPECT_EQ(inside.dx, hooked.dx);
        }
        EXPECT_EQ(inside.si, hooked.si);
        EXPECT_EQ(inside.di, hooked.di);
        EXPECT_EQ(inside.bp, hooked.bp);
        EXPECT_EQ(inside.ds, hooked.ds);
        EXPECT_EQ(inside.es, hooked.es);
        EXPECT_EQ(inside.flags, hooked.flags);
    }
    // The answers are the services' own, not the registers left as they were.
    Registers time = callThroughCpu(*this, 0x21, 0x2C00);
    EXPECT_EQ(time.cx, 0x0C22);
    EXPECT_EQ(time.dx >> 8, 56);
    Registers vector = callThroughCpu(*this, 0x21, 0x3521);
    EXPECT_TRUE((FarPointer{vector.es, vector.bx} == getVector(0x21)));
}

TEST_F(CpuTest, AVectorHookedAfterTheKernelAnsweredReachesTheProgramsHandler) {
    initialiseClock(true, 645453296, true);
    EXPECT_EQ(callThroughCpu(*this, 0x21, 0x2C00).cx, 0x0C22);
    // mov cx,0ABCDh; iret -- at code:80h, while the INT at code:0 stays translated
    handler(0x21, {0xB9, 0xCD, 0xAB, 0xCF}, 0x80);
    Registers r;
    r.ax = 0x2C00;
    raiseInterrupt(0x60, r);
    EXPECT_EQ(r.cx, 0xABCD);
}

// Runs a built test program with stdout and stderr caught; DOS's result of the EXEC.
uint16_t runCaught(const std::string& c, const char* program, std::string& output,
                   std::string& errors) {
    fs::copy_file(KELVASH_BINARY_DIR "/programs/" + std::string(program), c + "/" + program,
                  fs::copy_options::overwrite_existing);
    std::string errPath = c + "/.err", outPath = c + "/.out";
    int savedErr = dup(2), savedOut = dup(1);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    dup2(out, 1);
    ExecParameters parameters;
    uint16_t result = execProgram(program, parameters);
    dup2(savedErr, 2);
    dup2(savedOut, 1);
    close(err);
    close(out);
    close(savedErr);
    close(savedOut);
    auto slurp = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    output = slurp(outPath);
    errors = slurp(errPath);
    return result;
}

TEST_F(CpuTest, WildJumpEndsTheProgramWithAMessage) {
    std::string output, errors;
    ASSERT_EQ(runCaught(c, "WILD.COM", output, errors), DOS_OK);
    EXPECT_EQ(lastExitCode(), uint16_t(EXIT_CRITICAL_ERROR << 8 | EXIT_CODE_CRASHED));
    EXPECT_NE(errors.find("Jump into the interrupt vector table at 0000:0010"),
              std::string::npos)
        << errors;
}

// A host fault inside the engine's own code (here a store into memory the host has taken
// away) ends the program like any fault; the next program runs in a fresh engine.
TEST_F(CpuTest, AFaultInsideTheEngineEndsTheProgramNotTheShell) {
    uint8_t* page = memory + 0x50000;
    ASSERT_EQ(mprotect(page, 4096, PROT_NONE), 0);
    std::string output, errors;
    uint16_t result = runCaught(c, "STORE.COM", output, errors);
    ASSERT_EQ(mprotect(page, 4096, PROT_READ | PROT_WRITE), 0);
    ASSERT_EQ(result, DOS_OK);
    EXPECT_EQ(lastExitCode(), uint16_t(EXIT_CRITICAL_ERROR << 8 | EXIT_CODE_CRASHED));
    EXPECT_EQ(output, "");
    EXPECT_NE(errors.find("The CPU engine failed at "), std::string::npos) << errors;
    ASSERT_EQ(runCaught(c, "STORE.COM", output, errors), DOS_OK);
    EXPECT_EQ(lastExitCode(), 0);
    EXPECT_EQ(output, "stored\r\n");
    EXPECT_EQ(page[0], 1);
}

}  // namespace

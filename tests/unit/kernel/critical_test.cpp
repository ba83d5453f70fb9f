// Critical errors: the registers INT 24h receives in the disk and the device form, answers
// that were not allowed converted as DOS converts them, Abort ending the running program (or
// failing the call when the native shell made it), and an error inside the handler failing.
#include <gtest/gtest.h>

#include <string>

#include "kernel/cpu/interrupts.h"
#include "kernel/devices/critical_error.h"
#include "kernel/dos_errors.h"
#include "machine_fixture.h"

using namespace kernel;

namespace {

// The handler and terminator are free functions and cannot see the fixture, so what they record
// and what they should return sits in these globals. received holds the registers as the handler
// got them.
Registers received;
int calls = 0;
// Goes back in AL: 0 ignores, 1 retries, 2 aborts and 3 fails.
uint8_t answer = 3;
bool nestedInside = false;
// Starts as a value the nested test does not expect, so the Fail it checks can only have come from
// the nested call.
CriticalAnswer nestedAnswer = CriticalAnswer::Ignore;

// Copies the registers before AL is overwritten, so received.ax still has the drive number in its
// low byte rather than the answer.
void handler(Registers& r) {
    received = r;
    ++calls;
    // nestedInside stays set during this call. Were the handler entered again it would nest
    // without end, so the kernel has to answer before it gets here.
    if (nestedInside) nestedAnswer = raiseCriticalError(2, false, 0, CRITICAL_NOT_READY, nullptr);
    setLow(r.ax, answer);
}

int terminations = 0;
uint8_t terminatedKind = 0;
// What the terminator reports: true when a program was there to end, false when the native shell
// made the call and Abort has to become Fail.
bool programRuns = true;
bool fakeTerminator(uint8_t kind) {
    ++terminations;
    terminatedKind = kind;
    return programRuns;
}

struct CriticalTest : KernelMachineTest {
    void SetUp() override {
        KernelMachineTest::SetUp();
        if (HasFatalFailure()) return;
        // Has to follow the base SetUp, which boots the machine and with it puts the kernel's own
        // handler at INT 24h.
        setVector(0x24, installNativeHandler(handler));
        calls = 0;
        answer = 3;
        nestedInside = false;
        terminations = 0;
        programRuns = true;
    }
};

TEST_F(CriticalTest, DiskFormCarriesDriveAreaAndAllowedAnswers) {
    EXPECT_EQ(raiseCriticalError(0, false, CRITICAL_AREA_DATA, CRITICAL_NOT_READY, nullptr,
                                 CRITICAL_ALLOW_FAIL | CRITICAL_ALLOW_RETRY),
              CriticalAnswer::Fail);
    ASSERT_EQ(calls, 1);
    // The area sits one bit up in AH, above the write bit. The comparison is exact, so the write
    // and not-disk flags must be clear.
    EXPECT_EQ(high(received.ax), CRITICAL_AREA_DATA << 1 | CRITICAL_ALLOW_FAIL | CRITICAL_ALLOW_RETRY);
    EXPECT_EQ(low(received.ax), 0);   // A:
    EXPECT_EQ(received.di, CRITICAL_NOT_READY);
    // BP:SI points at a device header whose attribute word is at offset 4. Bit 15 marks a
    // character device and is clear for a disk.
    EXPECT_EQ(readWord(received.bp, uint16_t(received.si + 4)) & 0x8000, 0);
}

TEST_F(CriticalTest, DeviceFormPointsAtTheDeviceHeader) {
    const DeviceId devices[] = {DeviceId::Printer1, DeviceId::Serial1, DeviceId::Console};
    const char* names[] = {"PRN     ", "AUX     ", "CON     "};
    for (int i = 0; i < 3; ++i) {
        raiseCriticalError(0, true, 0, CRITICAL_WRITE_FAULT, &devices[i]);
        // No mask is passed here, and the default allows every answer.
        EXPECT_EQ(high(received.ax), CRITICAL_FLAG_NOT_DISK | CRITICAL_ALLOW_ALL | CRITICAL_FLAG_WRITE);
        EXPECT_TRUE(readWord(received.bp, uint16_t(received.si + 4)) & 0x8000);
        // The header's name field is eight bytes at offset 10, padded with blanks and without a
        // terminating zero, hence the explicit length.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(
                                  hostAddress(received.bp, uint16_t(received.si + 10))), 8),
                  names[i]);
    }
}

struct AnswerCase {
    uint8_t answer;
    uint8_t allowed;
    CriticalAnswer result;
    uint16_t dosResult;
};

TEST_F(CriticalTest, AnswersNotAllowedAreConverted) {
    setProgramTerminator(fakeTerminator);
    constexpr uint8_t ALL = CRITICAL_ALLOW_ALL;
    // An Ignore or Retry that is not allowed turns into Fail, and a Fail that is not allowed turns
    // into Abort. An unknown answer such as 9 counts as Fail.
    constexpr AnswerCase CASES[] = {
        {0, ALL, CriticalAnswer::Ignore, DOS_OK},
        {1, ALL, CriticalAnswer::Retry, CRITICAL_RETRY},
        {3, ALL, CriticalAnswer::Fail, ERROR_FAIL_I24},
        {2, ALL, CriticalAnswer::Abort, ERROR_FAIL_I24},
        {0, CRITICAL_ALLOW_FAIL | CRITICAL_ALLOW_RETRY, CriticalAnswer::Fail, ERROR_FAIL_I24},
        {1, CRITICAL_ALLOW_FAIL | CRITICAL_ALLOW_IGNORE, CriticalAnswer::Fail, ERROR_FAIL_I24},
        {3, CRITICAL_ALLOW_RETRY | CRITICAL_ALLOW_IGNORE, CriticalAnswer::Abort, ERROR_FAIL_I24},
        {9, ALL, CriticalAnswer::Fail, ERROR_FAIL_I24},
    };
    for (const AnswerCase& c : CASES) {
        answer = c.answer;
        EXPECT_EQ(raiseCriticalError(2, false, 0, CRITICAL_NOT_READY, nullptr, c.allowed), c.result)
            << int(c.answer) << " allowed " << int(c.allowed);
    }
    // criticalError turns the answer into a DOS result: Ignore lets the call go on as if it had
    // worked, while Abort still yields an error after the terminator returns.
    answer = 0;
    EXPECT_EQ(criticalError(2, false, 0, CRITICAL_NOT_READY), DOS_OK);
    answer = 1;
    EXPECT_EQ(criticalError(2, false, 0, CRITICAL_NOT_READY), CRITICAL_RETRY);
    answer = 2;
    EXPECT_EQ(criticalError(2, false, 0, CRITICAL_NOT_READY), ERROR_FAIL_I24);
}

TEST_F(CriticalTest, AbortEndsTheProgramWithKindTwo) {
    setProgramTerminator(fakeTerminator);
    answer = 2;
    EXPECT_EQ(raiseCriticalError(2, true, 0, CRITICAL_WRITE_PROTECT, nullptr), CriticalAnswer::Abort);
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(terminatedKind, 2);
}

TEST_F(CriticalTest, AbortFromTheShellItselfFails) {
    setProgramTerminator(fakeTerminator);
    programRuns = false;
    answer = 2;
    EXPECT_EQ(raiseCriticalError(2, true, 0, CRITICAL_WRITE_PROTECT, nullptr), CriticalAnswer::Fail);
    EXPECT_EQ(terminations, 1);
}

TEST_F(CriticalTest, ErrorInsideTheHandlerFailsAtOnce) {
    nestedInside = true;
    // The outer call answers Ignore so that its result differs from the nested Fail.
    answer = 0;
    EXPECT_EQ(raiseCriticalError(2, false, 0, CRITICAL_NOT_READY, nullptr), CriticalAnswer::Ignore);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(nestedAnswer, CriticalAnswer::Fail);
}

TEST_F(CriticalTest, DefaultHandlerFails) {
    // Booting again replaces the vector set in SetUp. The count staying at 0 shows that the test's
    // handler was not asked.
    ASSERT_NO_FATAL_FAILURE(boot());   // a fresh machine, INT 24h at the kernel's own handler
    EXPECT_EQ(criticalError(2, true, 0, CRITICAL_WRITE_PROTECT), ERROR_FAIL_I24);
    EXPECT_EQ(calls, 0);
}

}  // namespace

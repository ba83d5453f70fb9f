// Devices: names found the way DOS finds them, device handles with their information words,
// the standard handles, NUL and CLOCK$, and the printer: its critical error without a printer
// file (device form, answers acted on) and the bytes arriving in the file when there is one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/cpu/interrupts.h"
#include "kernel/devices/critical_error.h"
#include "kernel/devices/devices.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "machine_fixture.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

struct NameCase {
    const char* name;
    bool device;
    DeviceId id;
};

constexpr NameCase NAMES[] = {
    {"CON", true, DeviceId::Console},          {"con", true, DeviceId::Console},
    {"nul", true, DeviceId::Null},             {"C:\\SUB\\NUL.TXT", true, DeviceId::Null},
    {"prn.lst", true, DeviceId::Printer1},     {"LPT1", true, DeviceId::Printer1},
    {"lpt2.x", true, DeviceId::Printer2},      {"D:/dir/LPT3", true, DeviceId::Printer3},
    {"AUX", true, DeviceId::Serial1},          {"com1", true, DeviceId::Serial1},
    {"COM4.DAT", true, DeviceId::Serial4},     {"CLOCK$", true, DeviceId::Clock},
    {"A:CON", true, DeviceId::Console},        {"CON:", true, DeviceId::Console},
    {"CONSOLE", false, DeviceId::Null},        {"NULL.TXT", false, DeviceId::Null},
    {"C:\\CON\\FILE.TXT", false, DeviceId::Null}, {"LPT4", false, DeviceId::Null},
    {"COM5", false, DeviceId::Null},           {"XCON", false, DeviceId::Null},
    {"", false, DeviceId::Null},               {"C:\\", false, DeviceId::Null},
};

TEST(DeviceNames, FoundInAnyDirectoryWithAnyExtensionInAnyCase) {
    for (const NameCase& c : NAMES) {
        DeviceId id = DeviceId::Null;
        EXPECT_EQ(findDevice(c.name, id), c.device) << c.name;
        if (c.device) {
            EXPECT_EQ(id, c.id) << c.name;
        }
    }
}

// What INT 24h received, and what the test's handler answers.
struct CriticalCall {
    int calls = 0;
    Registers registers;
    uint8_t answers[4] = {3, 3, 3, 3};   // per call; the last repeats
};
CriticalCall critical;

void recordingHandler(Registers& r) {
    critical.registers = r;
    int i = critical.calls < 4 ? critical.calls : 3;
    ++critical.calls;
    setLow(r.ax, critical.answers[i]);
}

// Each test boots the machine itself, with or without a printer file.
struct DevicesTest : KernelMachineTest {
    void SetUp() override { makeFolders(); }

    void boot(const std::string& printer = "") {
        config.printerFile = printer;
        ASSERT_NO_FATAL_FAILURE(KernelMachineTest::boot());
        critical = CriticalCall{};
    }
    void hookCriticalErrors() { setVector(0x24, installNativeHandler(recordingHandler)); }

    static uint16_t info(uint16_t handle) {
        uint16_t word = 0;
        EXPECT_EQ(getDeviceInformation(handle, word), DOS_OK);
        return word;
    }
    static std::string content(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static uint16_t writeText(uint16_t handle, const char* text, uint16_t& done) {
        return writeHandle(handle, reinterpret_cast<const uint8_t*>(text),
                           uint16_t(std::strlen(text)), done);
    }
};

struct OpenCase {
    const char* name;
    uint16_t set, clear;   // bits that must be set, bits that must be clear
};

TEST_F(DevicesTest, OpeningDeviceNamesGivesDeviceHandles) {
    boot();
    constexpr OpenCase CASES[] = {
        {"CON", 0x0080 | 0x0001 | 0x0002, 0x0004 | 0x0008},
        {"nul", 0x0080 | 0x0004, 0x0001 | 0x0002 | 0x0008},
        {"C:\\SUB\\NUL.TXT", 0x0080 | 0x0004, 0x0001 | 0x0002},
        {"prn.lst", 0x0080, 0x0001 | 0x0002 | 0x0004 | 0x0008},
        {"CLOCK$", 0x0080 | 0x0008, 0x0001 | 0x0002 | 0x0004},
    };
    for (const OpenCase& c : CASES) {
        uint16_t handle = 0xFFFF;
        ASSERT_EQ(openFile(c.name, 2, handle), DOS_OK) << c.name;
        uint16_t word = info(handle);
        EXPECT_EQ(word & c.set, c.set) << c.name << " " << std::hex << word;
        EXPECT_EQ(word & c.clear, 0) << c.name << " " << std::hex << word;
        EXPECT_EQ(fileOfHandle(handle)->kind, FileKind::Device) << c.name;
        EXPECT_EQ(closeHandle(handle), DOS_OK);
    }
    EXPECT_FALSE(fs::exists(c + "/prn.lst"));
}

TEST_F(DevicesTest, StandardHandlesAreConsoleAuxAndPrinter) {
    boot();
    for (uint16_t h = 0; h < 3; ++h) {
        EXPECT_EQ(info(h) & 0x0083, 0x0083) << h;
        EXPECT_EQ(fileOfHandle(h)->device, DeviceId::Console);
    }
    EXPECT_EQ(fileOfHandle(0)->hostFd, 0);
    EXPECT_EQ(fileOfHandle(1)->hostFd, 1);
    EXPECT_EQ(fileOfHandle(2)->hostFd, 2);
    EXPECT_EQ(fileOfHandle(3)->device, DeviceId::Serial1);
    EXPECT_EQ(fileOfHandle(4)->device, DeviceId::Printer1);
    EXPECT_EQ(info(4) & 0x0087, 0x0080);
    EXPECT_EQ(fileOfHandle(5), nullptr);
}

TEST_F(DevicesTest, NullSwallowsWritesAndReadsNothing) {
    boot();
    uint16_t handle, done = 0;
    ASSERT_EQ(openFile("NUL", 2, handle), DOS_OK);
    EXPECT_EQ(writeText(handle, "gone", done), DOS_OK);
    EXPECT_EQ(done, 4);
    uint8_t buffer[8];
    EXPECT_EQ(readHandle(handle, buffer, sizeof buffer, done), DOS_OK);
    EXPECT_EQ(done, 0);
}

TEST_F(DevicesTest, ClockGivesDaysSince1980AndTheTime) {
    boot();
    uint16_t handle, done = 0;
    ASSERT_EQ(openFile("CLOCK$", 0, handle), DOS_OK);
    uint8_t record[6] = {};
    EXPECT_EQ(readHandle(handle, record, sizeof record, done), DOS_OK);
    EXPECT_EQ(done, 6);
    uint16_t days = uint16_t(record[0] | record[1] << 8);
    EXPECT_GT(days, 16000);   // after 2023
    EXPECT_LT(record[2], 60);
    EXPECT_LT(record[3], 24);
}

TEST_F(DevicesTest, PrinterWithoutFileRaisesOutOfPaperAndFails) {
    boot();
    hookCriticalErrors();
    uint16_t done = 99;
    EXPECT_EQ(writeText(4, "page", done), ERROR_FAIL_I24);
    EXPECT_EQ(done, 0);
    ASSERT_EQ(critical.calls, 1);
    const Registers& r = critical.registers;
    EXPECT_TRUE(high(r.ax) & CRITICAL_FLAG_NOT_DISK);
    EXPECT_TRUE(high(r.ax) & CRITICAL_FLAG_WRITE);
    EXPECT_EQ(high(r.ax) & CRITICAL_ALLOW_ALL, CRITICAL_ALLOW_ALL);
    EXPECT_EQ(r.di & 0xFF, CRITICAL_OUT_OF_PAPER);
    EXPECT_TRUE(readWord(r.bp, uint16_t(r.si + 4)) & 0x8000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hostAddress(r.bp, uint16_t(r.si + 10))), 8),
              "PRN     ");
}

TEST_F(DevicesTest, PrinterErrorWithTheDefaultHandlerFails) {
    boot();
    uint16_t handle, done = 0;
    ASSERT_EQ(openFile("LPT1", 1, handle), DOS_OK);
    EXPECT_EQ(writeText(handle, "x", done), ERROR_FAIL_I24);
}

TEST_F(DevicesTest, PrinterErrorAnswersIgnoreAndRetry) {
    boot();
    hookCriticalErrors();
    critical.answers[0] = 0;   // Ignore: done as if printed
    uint16_t done = 0;
    EXPECT_EQ(writeText(4, "abc", done), DOS_OK);
    EXPECT_EQ(done, 3);
    critical = CriticalCall{};
    critical.answers[0] = 1;   // Retry twice, then Fail
    critical.answers[1] = 1;
    EXPECT_EQ(writeText(4, "abc", done), ERROR_FAIL_I24);
    EXPECT_EQ(critical.calls, 3);
}

TEST_F(DevicesTest, SecondPrinterAndSerialPortsAreNotThere) {
    boot(root + "/printed.txt");
    hookCriticalErrors();
    uint16_t handle, done = 0;
    ASSERT_EQ(openFile("LPT2", 1, handle), DOS_OK);
    EXPECT_EQ(writeText(handle, "x", done), ERROR_FAIL_I24);
    EXPECT_EQ(critical.registers.di & 0xFF, CRITICAL_OUT_OF_PAPER);
    EXPECT_EQ(writeText(3, "x", done), ERROR_FAIL_I24);
    EXPECT_EQ(critical.registers.di & 0xFF, CRITICAL_WRITE_FAULT);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hostAddress(
                              critical.registers.bp, uint16_t(critical.registers.si + 10))), 8),
              "AUX     ");
    EXPECT_EQ(critical.calls, 2);
}

TEST_F(DevicesTest, PrinterFileReceivesTheBytesAppended) {
    std::string printed = root + "/printed.txt";
    std::ofstream(printed) << "before\n";
    boot(printed);
    hookCriticalErrors();
    uint16_t handle, done = 0;
    ASSERT_EQ(openFile("PRN", 1, handle), DOS_OK);
    EXPECT_EQ(writeText(handle, "line 1\r\n", done), DOS_OK);
    EXPECT_EQ(done, 8);
    EXPECT_EQ(writeText(4, "\xC9\x0C", done), DOS_OK);
    EXPECT_EQ(content(printed), "before\nline 1\r\n\xC9\x0C");
    EXPECT_EQ(critical.calls, 0);
}

TEST_F(DevicesTest, RawBitIsTheOnlyOneACallerSets) {
    boot();
    uint16_t handle;
    ASSERT_EQ(openFile("CON", 2, handle), DOS_OK);
    uint16_t before = info(handle);
    EXPECT_EQ(setDeviceInformation(handle, uint16_t((before & 0xFF) | DEVICE_INFO_RAW | 0x04)),
              DOS_OK);
    EXPECT_EQ(info(handle), uint16_t(before | DEVICE_INFO_RAW));
    EXPECT_EQ(setDeviceInformation(handle, 0x0100), ERROR_INVALID_DATA);
    EXPECT_EQ(setDeviceInformation(handle, before & 0xFF), DOS_OK);
    EXPECT_EQ(info(handle), before);
    // Another handle of the same device keeps its own mode.
    EXPECT_EQ(info(1) & DEVICE_INFO_RAW, 0);
}

}  // namespace

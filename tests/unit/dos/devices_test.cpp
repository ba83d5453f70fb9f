// Device handles and device names: the device bits of the standard handles and of files, and
// which names written with a trailing colon are devices.
#include <gtest/gtest.h>

#include <cstring>

#include "dos/device_handles.h"
#include "dos/dos_call.h"
#include "dos/stream.h"
#include "machine_fixture.h"

namespace {

using DeviceTest = MachineTest;

TEST_F(DeviceTest, DeviceBitsOfHandles) {
    EXPECT_TRUE(getDeviceInfo(1) & DEVICE_BIT_CHARACTER);
    EXPECT_EQ(isDeviceHandle(1), 1);
    EXPECT_TRUE(getDeviceInfo(1) & DEVICE_BIT_CONSOLE_OUTPUT);
    EXPECT_TRUE(getDeviceInfo(0) & DEVICE_BIT_CONSOLE_INPUT);

    writeHostFile("plain.txt", "x");
    int file = dosOpen("C:\\PLAIN.TXT", OPEN_READ);
    ASSERT_GE(file, 0);
    EXPECT_EQ(isDeviceHandle(uint16_t(file)), 0);
    dosClose(uint16_t(file));

    int null = dosOpen("NUL", OPEN_WRITE);
    ASSERT_GE(null, 0);
    EXPECT_TRUE(getDeviceInfo(uint16_t(null)) & DEVICE_BIT_NULL);
    dosClose(uint16_t(null));

    EXPECT_EQ(getDeviceInfo(19), 0);   // not open
    EXPECT_EQ(isDeviceHandle(19), 0);
    EXPECT_NE(setDeviceInfo(19, 0), 0);
}

TEST_F(DeviceTest, SetDeviceInfoOnTheConsole) {
    uint16_t before = getDeviceInfo(1);
    EXPECT_EQ(setDeviceInfo(1, uint16_t((before & 0xFF) | 0x20)), 0);   // raw mode
    EXPECT_TRUE(getDeviceInfo(1) & 0x20);
    setDeviceInfo(1, uint16_t(before & 0xFF));
}

TEST_F(DeviceTest, NormaliseDeviceName) {
    writeHostFile("file.txt", "x");
    struct Case {
        const char* name;
        int result;
        const char* after;
    };
    const Case cases[] = {
        {"CON:", 1, "CON"},
        {"NUL:", 1, "NUL"},
        {"nul:", 1, "nul"},
        {"PRN:", 1, "PRN"},
        {"A:", 0, "A:"},              // a drive: fewer than two characters before the colon
        {"C:FILE", 0, "C:FILE"},      // the colon is not last
        {"ABC:", 0, "ABC:"},          // no such device
        {"FILE.TXT:", 0, "FILE.TXT:"},   // an ordinary file
        {"C:\\DEV\\CON:", 0, "C:\\DEV\\CON:"},   // the first separator is the drive's colon
        {"CON", 0, "CON"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        char name[32];
        std::strcpy(name, c.name);
        EXPECT_EQ(normaliseDeviceName(name), c.result) << c.name;
        EXPECT_STREQ(name, c.after) << c.name;
    }
}

TEST_F(DeviceTest, OpeningByNameAcceptsTheColonForm) {
    char name[] = "NUL:";
    int handle = openFileByName(name, OPEN_WRITE, PERMISSION_DEFAULT);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(isDeviceHandle(uint16_t(handle)), 1);
    dosClose(uint16_t(handle));

    char missing[] = "C:\\NOPE\\X.TXT";
    EXPECT_EQ(openFileByName(missing, OPEN_READ, PERMISSION_DEFAULT), -1);

    char device[] = "nul:";
    Stream* stream = openStreamByName(device, "w");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(streamPuts("gone\n", stream), 5);
    EXPECT_EQ(closeStream(stream), 0);
}

}  // namespace

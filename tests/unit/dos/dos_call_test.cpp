// The register-level INT 21h entry and the typed wrappers answer alike.
#include <gtest/gtest.h>

#include <cstring>

#include "dos/dos_call.h"
#include "dos/dos_memory.h"
#include "dos/far_memory.h"
#include "dos/library_state.h"
#include "kernel/clock/clock.h"
#include "machine_fixture.h"

namespace {

using DosCallTest = MachineTest;

TEST_F(DosCallTest, RegistersAndWrappersAgree) {
    writeHostFile("SUB/file.txt", "x");
    ASSERT_EQ(dosChangeDirectory("C:\\SUB"), 0);
    uint16_t buffer = allocateDosMemory(16, ALLOC_KEEP_STRATEGY);   // for the far arguments
    ASSERT_NE(buffer, 0);

    Registers r;
    r.ax = 0x1900;
    EXPECT_EQ(dosCall(r), 0);
    EXPECT_EQ(kernel::low(r.ax), dosCurrentDrive());

    r = {};
    r.ax = 0x4700;
    r.dx = 3;
    r.ds = buffer;
    r.si = 0;
    EXPECT_EQ(dosCall(r), 0);
    char typed[64] = {};
    EXPECT_EQ(dosGetCurrentDirectory(3, typed), 0);
    char* viaRegisters = farStrDup({buffer, 0});
    EXPECT_STREQ(viaRegisters, typed);
    EXPECT_STREQ(typed, "SUB");
    heapFree(viaRegisters);

    const char* path = "C:\\SUB\\FILE.TXT";
    farFromNear({buffer, 0}, path, uint16_t(std::strlen(path) + 1));
    r = {};
    r.ax = 0x4300;
    r.ds = buffer;
    r.dx = 0;
    EXPECT_EQ(dosCall(r), 0);
    uint16_t attributes = 0xFFFF;
    EXPECT_EQ(dosGetAttributes(path, attributes), 0);
    EXPECT_EQ(r.cx, attributes);

    r = {};
    r.ax = 0x2A00;
    dosCall(r);
    kernel::DosDateTime date = kernel::currentDateTime();
    EXPECT_EQ(r.cx, date.year);
    EXPECT_EQ(kernel::high(r.dx), date.month);
    EXPECT_EQ(kernel::low(r.dx), date.day);

    // A failure: the error code comes back, and the wrappers keep it as the last error.
    const char* missing = "C:\\NOPE.TXT";
    farFromNear({buffer, 0}, missing, uint16_t(std::strlen(missing) + 1));
    r = {};
    r.ax = 0x4300;
    r.ds = buffer;
    EXPECT_EQ(dosCall(r), 2);
    EXPECT_EQ(dosGetAttributes(missing, attributes), 2);
    EXPECT_EQ(dosLibrary.lastError, 2);
}

TEST_F(DosCallTest, OpenModes) {
    struct Case {
        const char* name;
        const char* existing;   // nullptr: no file before
        unsigned mode;
        bool opens;
        const char* written;    // written after opening, then the file's content
        const char* after;
    };
    const Case cases[] = {
        {"read a missing file", nullptr, OPEN_READ, false, nullptr, nullptr},
        {"create a missing file", nullptr, OPEN_WRITE | OPEN_CREATE, true, "new", "new"},
        {"create keeps an existing file", "old!", OPEN_WRITE | OPEN_CREATE, true, "NE", "NEd!"},
        {"truncate", "old!", OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE, true, "x", "x"},
        {"exclusive fails on an existing file", "old", OPEN_WRITE | OPEN_CREATE | OPEN_EXCLUSIVE,
         false, nullptr, "old"},
        {"append", "old", OPEN_WRITE | OPEN_APPEND, true, "+", "old+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dosDelete("C:\\MODE.TXT");
        if (c.existing) writeHostFile("mode.txt", c.existing);
        int handle = dosOpen("C:\\MODE.TXT", c.mode);
        EXPECT_EQ(handle >= 0, c.opens);
        if (handle >= 0) {
            uint16_t done = 0;
            EXPECT_EQ(dosWrite(uint16_t(handle), c.written, uint16_t(std::strlen(c.written)), done), 0);
            dosClose(uint16_t(handle));
        }
        if (c.after) {
            EXPECT_EQ(readHostFile("mode.txt"), c.after);
        }
    }
}

TEST_F(DosCallTest, ReadOnlyPermissionMakesAReadOnlyFile) {
    int handle = dosOpen("C:\\RO.TXT", OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE, PERMISSION_READ);
    ASSERT_GE(handle, 0);
    dosClose(uint16_t(handle));
    uint16_t attributes = 0;
    EXPECT_EQ(dosGetAttributes("C:\\RO.TXT", attributes), 0);
    EXPECT_TRUE(attributes & 0x01);
}

}  // namespace

// Files and the DOS machine's own view of them: device names found in every directory that
// exists (the IF EXIST DIR\NUL idiom), and file times taken from the DOS clock (so that --clock
// and DATE/TIME date what is written) unless 5701h set one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/dos_errors.h"
#include "kernel/files/attributes.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "machine_fixture.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

// Builds the host folders and files itself and boots last, in place of the base SetUp, so that the
// tree is there when the machine starts.
struct DeviceFindTest : KernelMachineTest {
    void SetUp() override {
        makeFolders();
        fs::create_directories(c + "/sub/deeper");
        // A plain file, for the case where a path goes through FILE.TXT as if it were a directory.
        writeHostFile("file.txt", "x");
        boot();
    }
};

// The directory part must exist, but no entry for the device is needed in it. An extension is
// dropped, so NUL.TXT is found as NUL. Z: passes for its root alone: Z:\NUL is found and
// Z:\SUB\NUL is not.
TEST_F(DeviceFindTest, DeviceNamesAreFoundInEveryDirectoryThatExists) {
    const struct {
        const char* pattern;
        uint16_t attributes;
        uint16_t error;
        const char* name;
    } cases[] = {
        {"SUB\\NUL", 0, DOS_OK, "NUL"},
        {"sub\\deeper\\nul", 0, DOS_OK, "NUL"},
        {"C:\\SUB\\NUL.TXT", 0, DOS_OK, "NUL"},
        {"NUL", 0, DOS_OK, "NUL"},
        {"SUB\\CON", 0x16, DOS_OK, "CON"},
        {"LPT1", 0, DOS_OK, "LPT1"},
        {"SUB\\..\\PRN", 0, DOS_OK, "PRN"},
        {"Z:\\NUL", 0, DOS_OK, "NUL"},
        {"NOSUCH\\NUL", 0, ERROR_PATH_NOT_FOUND, nullptr},
        {"SUB\\NOSUCH\\NUL", 0, ERROR_PATH_NOT_FOUND, nullptr},
        {"FILE.TXT\\NUL", 0, ERROR_PATH_NOT_FOUND, nullptr},
        {"Z:\\SUB\\NUL", 0, ERROR_PATH_NOT_FOUND, nullptr},
        // Wildcards never name a device, nor does a search for the volume label alone.
        {"SUB\\NU?", 0, ERROR_NO_MORE_FILES, nullptr},
        {"SUB\\NUL", 0x08, ERROR_NO_MORE_FILES, nullptr},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.pattern);
        // A DOS search record takes 43 bytes. findNext is given nothing but this buffer, so it
        // must stay untouched between the two calls.
        uint8_t dta[43] = {};
        uint16_t error = findFirst(t.pattern, t.attributes, dta);
        EXPECT_EQ(error, t.error);
        if (error != DOS_OK || !t.name) continue;
        FindRecord record;
        std::memcpy(&record, dta, sizeof record);
        EXPECT_STREQ(record.name, t.name);
        // 40h is the attribute bit for a device, so a program can tell the match from a file.
        EXPECT_EQ(record.attribute, 0x40);
        EXPECT_EQ(record.size, 0u);
        EXPECT_EQ(findNext(dta), ERROR_NO_MORE_FILES);   // the device is the only match
    }
}

// A machine whose DOS clock stands still at 2001-02-03 04:05:06, far from the host's time.
struct DosClockTimesTest : KernelMachineTest {
    // DOS packs hours from bit 11, minutes from bit 5 and seconds halved, so 04:05:06 is 20A3h.
    // The seconds are even because an odd one would be lost in the halving.
    static constexpr uint16_t CLOCK_TIME = (4 << 11) | (5 << 5) | (6 / 2);
    // Years count from 1980 in bit 9 and up, months from bit 5: 2001-02-03 is 21, 2 and 3, or
    // 2A43h.
    static constexpr uint16_t CLOCK_DATE = ((2001 - 1980) << 9) | (2 << 5) | 3;
    // 1999-12-31 12:34:56, packed as 645Ch and 279Fh, shares neither half with the clock, so a
    // mix-up of the two shows.
    static constexpr uint16_t SET_TIME = (12 << 11) | (34 << 5) | (56 / 2);
    static constexpr uint16_t SET_DATE = ((1999 - 1980) << 9) | (12 << 5) | 31;

    void SetUp() override {
        makeFolders();
        struct tm start = {};
        // tm_year counts from 1900 and tm_mon from 0, so 101 and 1 mean February 2001.
        start.tm_year = 101;
        start.tm_mon = 1;
        start.tm_mday = 3;
        start.tm_hour = 4;
        start.tm_min = 5;
        start.tm_sec = 6;
        config.clockGiven = true;
        // timegm reads the fields as UTC, so the start value does not depend on the host's time
        // zone.
        config.clockStart = int64_t(timegm(&start));
        // With a running clock a slow test could reach the next two-second step and miss the exact
        // comparison.
        config.freezeClock = true;
        boot();
    }
    // The host file's modification time as DOS packs it.
    std::pair<uint16_t, uint16_t> hostStamp(const std::string& name) {
        struct stat st;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(stat((c + "/" + name).c_str(), &st), 0);
        uint16_t time = 0, date = 0;
        dosTimeFromHost(st.st_mtim.tv_sec, time, date);
        return {time, date};
    }
    // A failed ASSERT in here leaves this helper only; the test that called it carries on.
    static void write(uint16_t handle, const char* text) {
        uint16_t done = 0;
        ASSERT_EQ(writeHandle(handle, reinterpret_cast<const uint8_t*>(text),
                              uint16_t(std::strlen(text)), done),
                  DOS_OK);
    }
};

enum class Step { Create, OpenWrite, OpenRead, Write, SetTime, Close };

// Each case replays its steps on one file and compares the stamp twice: through the open handle
// just before the close, and on the host file after it.
TEST_F(DosClockTimesTest, WrittenFilesTakeTheDosClockUnlessATimeWasSet) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool preexisting;
        bool clockTime;   // else the time set by 5701h, or the old time when unchanged
    } cases[] = {
        {"created and written", {Step::Create, Step::Write, Step::Close}, false, true},
        {"created, nothing written", {Step::Create, Step::Close}, false, true},
        {"truncated by a create", {Step::Create, Step::Close}, true, true},
        {"an old file written", {Step::OpenWrite, Step::Write, Step::Close}, true, true},
        {"an old file only read", {Step::OpenRead, Step::Close}, true, false},
        {"an old file opened for writing, not written", {Step::OpenWrite, Step::Close}, true,
         false},
        {"written, then a time set", {Step::Create, Step::Write, Step::SetTime, Step::Close},
         false, false},
        {"a time set, then written", {Step::Create, Step::SetTime, Step::Write, Step::Close},
         false, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const std::string name = "stamp.txt";
        // Without this the file left by the case before would turn a plain create into a
        // truncation.
        fs::remove(c + "/" + name);
        std::pair<uint16_t, uint16_t> old{0, 0};
        if (t.preexisting) {
            writeHostFile(name, "old");
            // Leaves the access time alone and sets the modification time to 2000-01-02 06:00 UTC,
            // a date that neither the clock nor 5701h gives in this test.
            struct timespec times[2] = {{0, UTIME_OMIT}, {946684800 + 3600 * 30, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, (c + "/" + name).c_str(), times, 0), 0);
            // Read back through the same conversion as the later checks, so the host's time zone
            // cannot make them differ.
            old = hostStamp(name);
        }
        bool timeSet = false;
        uint16_t handle = 0;
        for (Step step : t.steps) {
            switch (step) {
            case Step::Create: ASSERT_EQ(createFile("STAMP.TXT", 0, handle), DOS_OK); break;
            // Mode 2 opens for reading and writing, mode 0 below for reading only. Opening for
            // writing must not change the stamp by itself.
            case Step::OpenWrite: ASSERT_EQ(openFile("STAMP.TXT", 2, handle), DOS_OK); break;
            case Step::OpenRead: ASSERT_EQ(openFile("STAMP.TXT", 0, handle), DOS_OK); break;
            case Step::Write: write(handle, "text"); break;
            case Step::SetTime:
                ASSERT_EQ(setFileTime(handle, SET_TIME, SET_DATE), DOS_OK);
                timeSet = true;
                break;
            case Step::Close: {
                uint16_t time = 0, date = 0;
                ASSERT_EQ(getFileTime(handle, time, date), DOS_OK);   // 5700h before the close
                // The clock comes first, then a set time, then the old stamp. For create, set,
                // write the clock flag is false and timeSet is true, so the set time must survive
                // the later write.
                auto expected = t.clockTime ? std::pair{CLOCK_TIME, CLOCK_DATE}
                                : timeSet   ? std::pair{SET_TIME, SET_DATE}
                                            : old;
                EXPECT_EQ(std::pair(time, date), expected) << "5700h";
                ASSERT_EQ(closeHandle(handle), DOS_OK);
                // The host dates a write by its own clock, so this matches only if the kernel has
                // put the DOS time on the file by the end of the close.
                EXPECT_EQ(hostStamp(name), expected) << "after closing";
                break;
            }
            }
        }
    }
}

// Two handles on one file (45h): the time is given when the last of them closes.
TEST_F(DosClockTimesTest, DuplicatedHandleStampsWhenTheLastCloses) {
    uint16_t handle = 0, second = 0;
    ASSERT_EQ(createFile("DUP.TXT", 0, handle), DOS_OK);
    ASSERT_EQ(duplicateHandle(handle, second), DOS_OK);
    // The time is set through one handle and the data then written through the other, so the set
    // time must belong to the open file that both share.
    ASSERT_EQ(setFileTime(second, SET_TIME, SET_DATE), DOS_OK);
    write(handle, "more");
    ASSERT_EQ(closeHandle(second), DOS_OK);
    // The handle that set the time is already closed here, and its time must still win over the
    // write made through this one.
    ASSERT_EQ(closeHandle(handle), DOS_OK);
    EXPECT_EQ(hostStamp("dup.txt"), std::pair(SET_TIME, SET_DATE));
}

}  // namespace

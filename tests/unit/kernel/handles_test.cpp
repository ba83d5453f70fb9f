// Handles: reading, writing and seeking host files through the job file table, access modes,
// write count 0 cutting the file, duplicates sharing one system file, the 20-entry table
// running full, inheritance without the no-inherit entries, and closing a process's handles.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "kernel/cpu/interrupts.h"
#include "kernel/devices/critical_error.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "kernel/process/process.h"
#include "machine_fixture.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

struct HandlesTest : KernelMachineTest {
    // Returns the error or, on success, the number of bytes written. Both share one number, so a
    // text of 5 bytes could not be told from ERROR_ACCESS_DENIED. An empty text makes a write of
    // count 0, which sets the file's length.
    static uint16_t put(uint16_t handle, const char* text) {
        uint16_t done = 0;
        uint16_t error = writeHandle(handle, reinterpret_cast<const uint8_t*>(text),
                                     uint16_t(std::strlen(text)), done);
        return error ? error : done;
    }
    // The count must not exceed the 256 bytes of the buffer. A failed read returns "<error>" to
    // keep it apart from the empty string at the end of a file.
    static std::string get(uint16_t handle, uint16_t count) {
        uint8_t buffer[256];
        uint16_t done = 0;
        if (readHandle(handle, buffer, count, done) != DOS_OK) return "<error>";
        return std::string(reinterpret_cast<char*>(buffer), done);
    }
    // Counts the free entries of the system file table, which shows whether a failed open has kept
    // one.
    static int freeSystemFiles() {
        int n = 0;
        for (const SystemFile& f : systemFiles) n += f.kind == FileKind::Free;
        return n;
    }
};

TEST_F(HandlesTest, WriteSeekReadAndCut) {
    uint16_t h;
    ASSERT_EQ(createFile("DATA.TXT", 0, h), DOS_OK);
    EXPECT_EQ(put(h, "hello world"), 11);
    uint32_t position = 0;
    // Origin 0 counts from the start, 1 from the current position and 2 from the end. In the
    // 11-byte file, -5 from the end is 6, and -1 from there is 5, where the file is cut to
    // "hello".
    EXPECT_EQ(seekHandle(h, 0, 6, position), DOS_OK);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(get(h, 5), "world");
    EXPECT_EQ(get(h, 5), "");   // at the end
    EXPECT_EQ(seekHandle(h, 2, -5, position), DOS_OK);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(seekHandle(h, 1, -1, position), DOS_OK);
    EXPECT_EQ(position, 5u);
    // Writing 0 bytes cuts the file at the position.
    EXPECT_EQ(put(h, ""), 0);
    EXPECT_EQ(closeHandle(h), DOS_OK);
    EXPECT_EQ(readHostFile("data.txt"), "hello");
}

TEST_F(HandlesTest, ZeroWriteBeyondTheEndExtends) {
    uint16_t h;
    ASSERT_EQ(createFile("GROW.BIN", 0, h), DOS_OK);
    uint32_t position;
    // Seeking past the end is allowed. The write of 0 bytes then makes the position the new
    // length, so the empty file grows to 10 bytes.
    ASSERT_EQ(seekHandle(h, 0, 10, position), DOS_OK);
    EXPECT_EQ(put(h, ""), 0);
    closeHandle(h);
    EXPECT_EQ(fs::file_size(c + "/grow.bin"), 10u);
}

TEST_F(HandlesTest, SeekOriginsOutOfRangeAndBeforeTheStart) {
    writeHostFile("S.TXT", "abc");
    uint16_t h;
    ASSERT_EQ(openFile("S.TXT", 0, h), DOS_OK);
    // A marker value that shows whether the refused seek below leaves the position alone.
    uint32_t position = 7;
    EXPECT_EQ(seekHandle(h, 3, 0, position), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(position, 7u);
    // A seek to before the start is not refused: the position is an unsigned 32-bit number, so -1
    // becomes 0xFFFFFFFF.
    EXPECT_EQ(seekHandle(h, 0, -1, position), DOS_OK);
    EXPECT_EQ(position, 0xFFFFFFFFu);
}

TEST_F(HandlesTest, AccessModesAreEnforced) {
    writeHostFile("A.TXT", "abc");
    uint16_t reader, writer;
    ASSERT_EQ(openFile("A.TXT", 0, reader), DOS_OK);
    // Opened separately, the two handles have separate positions: the reader moves to 3, and the
    // writer still writes at 0. Opening for writing does not cut the file, so "bc" survives.
    ASSERT_EQ(openFile("A.TXT", 1, writer), DOS_OK);
    EXPECT_EQ(put(reader, "x"), ERROR_ACCESS_DENIED);
    uint8_t buffer[4];
    uint16_t done = 7;
    EXPECT_EQ(readHandle(writer, buffer, 4, done), ERROR_ACCESS_DENIED);
    EXPECT_EQ(get(reader, 3), "abc");
    EXPECT_EQ(put(writer, "X"), 1);
    closeHandle(writer);
    closeHandle(reader);
    EXPECT_EQ(readHostFile("A.TXT"), "Xbc");
}

TEST_F(HandlesTest, ClosedAndUnknownHandlesAreInvalid) {
    uint16_t h;
    ASSERT_EQ(createFile("C.TXT", 0, h), DOS_OK);
    EXPECT_EQ(closeHandle(h), DOS_OK);
    // 5 is the first handle after the five standard ones and was closed just above, 19 is the last
    // entry of the table and was never opened, and 20 is the first number outside it. 0xFFFF would
    // turn into 255 if it were cut to a byte.
    constexpr uint16_t BAD[] = {5, 19, 20, 255, 0xFFFF};
    for (uint16_t bad : BAD) {
        uint16_t done, info, copy;
        uint32_t position;
        uint8_t b;
        EXPECT_EQ(closeHandle(bad), ERROR_INVALID_HANDLE) << bad;
        EXPECT_EQ(readHandle(bad, &b, 1, done), ERROR_INVALID_HANDLE) << bad;
        EXPECT_EQ(writeHandle(bad, &b, 1, done), ERROR_INVALID_HANDLE) << bad;
        EXPECT_EQ(seekHandle(bad, 0, 0, position), ERROR_INVALID_HANDLE) << bad;
        EXPECT_EQ(duplicateHandle(bad, copy), ERROR_INVALID_HANDLE) << bad;
        EXPECT_EQ(getDeviceInformation(bad, info), ERROR_INVALID_HANDLE) << bad;
        EXPECT_EQ(forceDuplicateHandle(bad, 7), ERROR_INVALID_HANDLE) << bad;
    }
    // Here the source is valid and the target lies outside the table, which is refused as well.
    EXPECT_EQ(forceDuplicateHandle(1, 20), ERROR_INVALID_HANDLE);
}

TEST_F(HandlesTest, DuplicatesShareThePositionAndOutliveTheOriginal) {
    writeHostFile("D.TXT", "abcdef");
    uint16_t h, copy;
    ASSERT_EQ(openFile("D.TXT", 2, h), DOS_OK);
    ASSERT_EQ(duplicateHandle(h, copy), DOS_OK);
    EXPECT_NE(copy, h);
    // Both table entries lead to one system file, and the position is kept there, so a read
    // through one handle goes on where the other stopped. Closing a handle takes away one
    // reference; the file stays usable until the last is gone.
    EXPECT_EQ(fileOfHandle(h), fileOfHandle(copy));
    EXPECT_EQ(fileOfHandle(h)->references, 2);
    EXPECT_EQ(get(h, 2), "ab");
    EXPECT_EQ(get(copy, 2), "cd");
    EXPECT_EQ(closeHandle(h), DOS_OK);
    EXPECT_EQ(get(copy, 2), "ef");
    EXPECT_EQ(closeHandle(copy), DOS_OK);
    EXPECT_EQ(fileOfHandle(copy), nullptr);
}

TEST_F(HandlesTest, ForcedDuplicateRedirectsAndRestoresStandardOutput) {
    uint16_t file, saved;
    ASSERT_EQ(createFile("OUT.TXT", 0, file), DOS_OK);
    // The duplicate has to be taken before handle 1 is redirected, since it is what keeps the
    // console's system file reachable for the restore.
    ASSERT_EQ(duplicateHandle(1, saved), DOS_OK);
    ASSERT_EQ(forceDuplicateHandle(file, 1), DOS_OK);
    EXPECT_EQ(put(1, "redirected"), 10);
    EXPECT_EQ(forceDuplicateHandle(1, 1), DOS_OK);   // onto itself: nothing changes
    ASSERT_EQ(forceDuplicateHandle(saved, 1), DOS_OK);
    EXPECT_EQ(fileOfHandle(1)->device, DeviceId::Console);
    // The references are handle 1 and saved; the duplicate is still open at this point.
    EXPECT_EQ(fileOfHandle(1)->references, 2);
    closeHandle(saved);
    closeHandle(file);
    EXPECT_EQ(readHostFile("out.txt"), "redirected");
}

TEST_F(HandlesTest, TableRunsFullAtTwentyAndGivesTheEntryBack) {
    writeHostFile("F.TXT", "");
    int freeBefore = freeSystemFiles();
    // With the five standard handles, 15 more fill the 20 entries, and the last one is number 19.
    uint16_t handles[15];
    for (uint16_t& h : handles) ASSERT_EQ(openFile("F.TXT", 0, h), DOS_OK);
    EXPECT_EQ(handles[14], 19);
    uint16_t extra = 0xABCD;
    EXPECT_EQ(openFile("F.TXT", 0, extra), ERROR_TOO_MANY_OPEN_FILES);
    // The refused open has not kept a system file: only the 15 successful ones are missing from
    // the free count.
    EXPECT_EQ(freeSystemFiles(), freeBefore - 15);
    uint16_t copy;
    EXPECT_EQ(duplicateHandle(0, copy), ERROR_TOO_MANY_OPEN_FILES);
    // The lowest free slot is taken again.
    closeHandle(handles[3]);
    uint16_t again;
    ASSERT_EQ(openFile("F.TXT", 0, again), DOS_OK);
    EXPECT_EQ(again, handles[3]);
}

TEST_F(HandlesTest, ChildInheritsAllButNoInheritEntries) {
    writeHostFile("I.TXT", "x");
    uint16_t shared, privateOne;
    ASSERT_EQ(openFile("I.TXT", 0, shared), DOS_OK);
    ASSERT_EQ(openFile("I.TXT", OPEN_NO_INHERIT, privateOne), DOS_OK);
    uint16_t parent = currentPsp();
    // The child is only a zeroed block of 100h bytes at this segment, enough to hold a PSP with
    // its handle table; no program is loaded.
    constexpr uint16_t CHILD = 0x5000;
    std::memset(hostAddress(CHILD, 0), 0, 0x100);
    inheritHandles(parent, CHILD);
    const uint8_t* parentTable = hostAddress(parent, PSP_JFT);
    const uint8_t* childTable = hostAddress(CHILD, PSP_JFT);
    for (uint16_t h = 0; h < JFT_ENTRIES; ++h) {
        if (h == privateOne) EXPECT_EQ(childTable[h], JFT_CLOSED);
        else EXPECT_EQ(childTable[h], parentTable[h]) << h;
    }
    // An inherited entry refers to the same system file as the parent's and adds a reference to
    // it. The private file was not passed on and keeps its single one.
    EXPECT_EQ(fileOfHandle(shared)->references, 2);
    EXPECT_EQ(fileOfHandle(privateOne)->references, 1);
    EXPECT_EQ(fileOfHandle(1)->references, 2);
    // Closing the child's handles returns the references it had received, so the parent's counts
    // fall back to 1 and its files stay open.
    closeAllHandles(CHILD);
    for (uint16_t h = 0; h < JFT_ENTRIES; ++h) EXPECT_EQ(childTable[h], JFT_CLOSED);
    EXPECT_EQ(fileOfHandle(shared)->references, 1);
    EXPECT_EQ(fileOfHandle(1)->references, 1);
    EXPECT_EQ(get(shared, 1), "x");   // the parent's handle still works
}

TEST_F(HandlesTest, FileInformationWordHasTheDriveAndTheWrittenBit) {
    uint16_t h, info = 0;
    ASSERT_EQ(createFile("W.TXT", 0, h), DOS_OK);
    ASSERT_EQ(getDeviceInformation(h, info), DOS_OK);
    EXPECT_EQ(info & DEVICE_INFO_DEVICE, 0);
    // The drive is counted from 0 in this word, so C: is 2.
    EXPECT_EQ(info & FILE_INFO_DRIVE_MASK, 2);   // C:
    EXPECT_EQ(setDeviceInformation(h, 0), ERROR_INVALID_FUNCTION);
    put(h, "x");
    ASSERT_EQ(getDeviceInformation(h, info), DOS_OK);
    // The bit has an inverted sense: it is clear once the file has been written to.
    EXPECT_EQ(info & FILE_INFO_NOT_WRITTEN, 0);
}

// A write on a file of a read-only drive: the drive form of the critical error.
Registers lastCritical;
int criticalCalls = 0;
// Answers the critical error with 3 in AL, which means Fail. The registers are copied first,
// because AL holds the drive number on entry and the test looks at it.
void answerFail(Registers& r) {
    lastCritical = r;
    ++criticalCalls;
    setLow(r.ax, 3);
}

TEST_F(HandlesTest, WriteOnReadOnlyDriveRaisesWriteProtection) {
    writeHostFile("R.TXT", "keep");
    // The descriptor is open for reading and writing, so the host would accept the write; only
    // readOnlyDrive in the entry below makes the kernel refuse it.
    int fd = open((c + "/R.TXT").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Fills in a system file by hand, as if the file had been opened for writing on D:, and then
    // gives it a handle through bindHandle.
    int index = allocateSystemFile();
    ASSERT_GE(index, 0);
    SystemFile& file = systemFiles[index];
    file.kind = FileKind::File;
    file.hostFd = fd;
    file.openMode = 2;
    file.drive = 3;   // D:
    file.readOnlyDrive = true;
    uint16_t h;
    ASSERT_EQ(bindHandle(index, h), DOS_OK);
    setVector(0x24, installNativeHandler(answerFail));
    criticalCalls = 0;
    EXPECT_EQ(put(h, "lost"), ERROR_FAIL_I24);
    ASSERT_EQ(criticalCalls, 1);
    EXPECT_EQ(high(lastCritical.ax) & CRITICAL_FLAG_NOT_DISK, 0);
    // Bit 0 of AH tells a write from a read, and bits 1 and 2 name the area of the disk, which is
    // why the area is shifted by one.
    EXPECT_EQ(high(lastCritical.ax) & 0x07, CRITICAL_FLAG_WRITE | CRITICAL_AREA_DATA << 1);
    EXPECT_EQ(low(lastCritical.ax), 3);
    EXPECT_EQ(lastCritical.di & 0xFF, CRITICAL_WRITE_PROTECT);
    // BP:SI points to a device header with its attribute word at offset 4. Bit 15 is clear there,
    // which marks a block device, in agreement with the disk form of AH.
    EXPECT_EQ(readWord(lastCritical.bp, uint16_t(lastCritical.si + 4)) & 0x8000, 0);
    closeHandle(h);
    EXPECT_EQ(readHostFile("R.TXT"), "keep");
}

}  // namespace

// The file programs where transcripts cannot reach: a volume label kept across sessions, a
// SUBST drive that cannot be left by a link, and DELTREE not going through a linked directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../kernel/machine_fixture.h"
#include "kernel/dos_errors.h"
#include "kernel/files/drives.h"
#include "kernel/files/files.h"
#include "programs/filters.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

using FileProgramsTest = KernelMachineTest;

TEST_F(FileProgramsTest, LabelOutlivesTheSession) {
    char label[12] = {};
    // Drive numbers differ between the two calls: writing counts from 0 for A:, so C: is 2, while
    // getVolumeLabel takes 3 for the same drive.
    ASSERT_EQ(writeVolumeLabel(2, "my disk"), DOS_OK);
    shutdownMachine();
    boot();
    ASSERT_EQ(getVolumeLabel(3, label), DOS_OK);
    EXPECT_STREQ(label, "MY DISK");
    // A DOS find record is 43 bytes, with the name found at offset 30 and ended by a zero.
    uint8_t dta[43];
    ASSERT_EQ(findFirst("C:\\*.*", ATTRIBUTE_VOLUME, dta), DOS_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(dta + 30), "MY DISK");

    // The empty label goes through a restart too, so that an old label still in storage would show
    // up again here.
    ASSERT_EQ(writeVolumeLabel(2, ""), DOS_OK);
    shutdownMachine();
    boot();
    ASSERT_EQ(getVolumeLabel(3, label), DOS_OK);
    EXPECT_STREQ(label, "");
    EXPECT_EQ(writeVolumeLabel(SYSTEM_DRIVE, "X"), ERROR_WRITE_PROTECT);
}

TEST_F(FileProgramsTest, SubstitutedDriveStaysInItsDirectory) {
    fs::create_directories(c + "/work/inner");
    fs::create_directories(root + "/outside");
    writeHostFile("secret.txt", "c root");
    std::ofstream(root + "/outside/far.txt") << "far";
    // A relative link target counts from the directory holding the link, so this one climbs out of
    // C:'s host folder, while "up" below stays on C: but leaves WORK.
    ASSERT_EQ(symlink("../../outside", (c + "/work/out").c_str()), 0);
    ASSERT_EQ(symlink("..", (c + "/work/up").c_str()), 0);
    ASSERT_EQ(substituteDrive(23, "C:\\WORK"), DOS_OK);   // X:
    char shown[MAX_DOS_PATH];
    ASSERT_TRUE(substitutedPath(23, shown));
    EXPECT_STREQ(shown, "C:\\WORK");

    uint16_t attributes = 0;
    EXPECT_EQ(getAttributes("X:\\INNER", attributes), DOS_OK);
    // Both target files exist on the host, so these three calls fail because of the way taken: a
    // parent step above the drive's root, then each link.
    EXPECT_NE(getAttributes("X:\\..\\SECRET.TXT", attributes), DOS_OK);
    EXPECT_NE(getAttributes("X:\\UP\\SECRET.TXT", attributes), DOS_OK);
    EXPECT_NE(getAttributes("X:\\OUT\\FAR.TXT", attributes), DOS_OK);
    EXPECT_EQ(substituteDrive(23, "C:\\WORK"), ERROR_INVALID_DRIVE);   // in use
    EXPECT_EQ(substituteDrive(SYSTEM_DRIVE, "C:\\WORK"), ERROR_INVALID_DRIVE);
    // Drive 24 has not been substituted here, so the error comes from the missing directory.
    EXPECT_EQ(substituteDrive(24, "C:\\NOPE"), ERROR_PATH_NOT_FOUND);

    EXPECT_EQ(removeSubstitute(23), DOS_OK);
    EXPECT_FALSE(isValidDrive(23));
    EXPECT_EQ(removeSubstitute(2), ERROR_INVALID_DRIVE);   // C: is a mount, not a SUBST
}

TEST_F(FileProgramsTest, DeltreeDoesNotGoThroughALinkedDirectory) {
    fs::create_directories(c + "/keep");
    fs::create_directories(c + "/gone/sub");
    writeHostFile("keep/k.txt", "k");
    writeHostFile("gone/sub/g.txt", "g");
    ASSERT_EQ(symlink("../keep", (c + "/gone/link").c_str()), 0);
    EXPECT_EQ(runFilter(FilterId::Deltree, "/Y C:\\GONE"), 1);   // the link stays, reported
    EXPECT_EQ(readHostFile("keep/k.txt"), "k");
    // The real subdirectory is deleted although the link beside it could not be.
    EXPECT_FALSE(fs::exists(c + "/gone/sub"));
}

}  // namespace

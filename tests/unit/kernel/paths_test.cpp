// DOS paths on host folders: canonical names, current directories per drive, drives without a
// disk, and confinement: no DOS path reaches outside its drive's folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "machine_fixture.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

// Drives C: and D: with a folder each, E: without a disk, and a file outside them all.
struct PathsTest : KernelMachineTest {
    std::string d;

    void SetUp() override {
        makeFolders();
        if (HasFatalFailure()) return;
        d = root + "/d";
        fs::create_directories(c + "/sub/deeper");
        fs::create_directories(d + "/x");
        fs::create_directories(root + "/outside");
        write(root + "/outside/secret.txt", "secret");
        write(c + "/sub/file.txt", "inside");
        config.drives = {{'C', c, false}, {'D', d, false}, {'E', "", false}};
        boot();
    }

    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
    }
    static std::string canonical(const char* path, uint16_t expectedError = DOS_OK) {
        char out[128] = "unchanged";
        EXPECT_EQ(canonicalName(path, out), expectedError) << path;
        return out;
    }
    static uint16_t openError(const char* path) {
        uint16_t handle = 0;
        uint16_t error = openFile(path, 0, handle);
        if (error == DOS_OK) closeHandle(handle);
        return error;
    }
};

}  // namespace

TEST_F(PathsTest, CanonicalNamesResolveDotsAndCurrentDirectory) {
    ASSERT_EQ(changeDirectory("sub"), DOS_OK);
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"file.txt", "C:\\SUB\\FILE.TXT"},
        {"..\\x", "C:\\X"},
        {"c:/a/./b/../c", "C:\\A\\C"},
        {"C:\\..\\..\\etc\\passwd", "C:\\ETC\\PASSWD"},
        {"\\", "C:\\"},
        {"", "C:\\SUB"},
        {"D:", "D:\\"},
        {"d:x\\", "D:\\X"},
        {"verylongname.text", "C:\\SUB\\VERYLONG.TEX"},
        {"*.*", "C:\\SUB\\????????.???"},
        {"deeper\\..\\..\\..\\new.txt", "C:\\NEW.TXT"},
    };
    for (const Case& c : cases) EXPECT_EQ(canonical(c.path), c.expected) << c.path;
    EXPECT_EQ(canonical("Q:\\x", ERROR_INVALID_DRIVE), "unchanged");
    EXPECT_EQ(canonical("a*\\b", ERROR_PATH_NOT_FOUND), "unchanged");
}

TEST_F(PathsTest, CurrentDirectoryIsPerDrive) {
    char buffer[64];
    ASSERT_EQ(changeDirectory("SUB\\DEEPER"), DOS_OK);
    ASSERT_EQ(changeDirectory("D:\\X"), DOS_OK);
    EXPECT_EQ(getCurrentDrive(), 2);   // 3Bh with another drive does not select it
    ASSERT_EQ(getCurrentDirectory(0, buffer), DOS_OK);
    EXPECT_STREQ(buffer, "SUB\\DEEPER");
    ASSERT_EQ(getCurrentDirectory(4, buffer), DOS_OK);
    EXPECT_STREQ(buffer, "X");
    ASSERT_EQ(changeDirectory(".."), DOS_OK);
    ASSERT_EQ(getCurrentDirectory(3, buffer), DOS_OK);
    EXPECT_STREQ(buffer, "SUB");

    selectDrive(3);
    EXPECT_EQ(getCurrentDrive(), 3);
    EXPECT_EQ(openError("..\\sub\\file.txt"), ERROR_PATH_NOT_FOUND);   // D:\SUB is not there
    selectDrive(16);   // Q: is not there: nothing changes
    EXPECT_EQ(getCurrentDrive(), 3);
    EXPECT_EQ(selectDrive(2), 26);

    struct Case {
        const char* path;
        uint16_t error;
    };
    const Case failures[] = {
        {"NOPE", ERROR_PATH_NOT_FOUND},
        {"SUB\\FILE.TXT", ERROR_PATH_NOT_FOUND},   // a file is no directory
        {"Q:\\", ERROR_INVALID_DRIVE},
        {"a+b", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& f : failures) EXPECT_EQ(changeDirectory(f.path), f.error) << f.path;
    ASSERT_EQ(getCurrentDirectory(0, buffer), DOS_OK);
    EXPECT_STREQ(buffer, "SUB");   // failures leave it as it was
    EXPECT_EQ(getCurrentDirectory(17, buffer), ERROR_INVALID_DRIVE);
}

TEST_F(PathsTest, DrivesAndTheirNumbers) {
    EXPECT_TRUE(isValidDrive(2));
    EXPECT_TRUE(isValidDrive(4));    // E: without a disk is still a drive
    EXPECT_TRUE(isValidDrive(SYSTEM_DRIVE));
    EXPECT_FALSE(isValidDrive(0));
    EXPECT_FALSE(isValidDrive(5));
    EXPECT_EQ(bootDrive(), 3);
    uint16_t remote = 0xFFFF;
    EXPECT_EQ(getDriveRemote(3, remote), DOS_OK);
    EXPECT_EQ(remote, 0);
    EXPECT_EQ(getDriveRemote(6, remote), ERROR_INVALID_DRIVE);
    uint32_t c1 = 0, d1 = 0, c2 = 0;
    ASSERT_EQ(getVolumeSerial(3, c1), DOS_OK);
    ASSERT_EQ(getVolumeSerial(4, d1), DOS_OK);
    EXPECT_NE(c1, d1);
    MachineConfig again;
    again.drives = {{'C', d, false}};
    ASSERT_EQ(initialiseDrives(again), nullptr);
    ASSERT_EQ(getVolumeSerial(3, c2), DOS_OK);
    EXPECT_EQ(c1, c2);   // the same letter gives the same serial, whatever the folder
}

TEST_F(PathsTest, DriveWithoutDiskFailsEveryAccess) {
    // Nothing hooks INT 24h here, so the default answer, Fail, comes back as error 83.
    uint16_t handle, a, b, cl, t;
    uint8_t dta[43];
    uint32_t serial;
    EXPECT_EQ(openFile("E:\\X.TXT", 0, handle), ERROR_FAIL_I24);
    EXPECT_EQ(createFile("E:\\X.TXT", 0, handle), ERROR_FAIL_I24);
    EXPECT_EQ(findFirst("E:\\*.*", 0, dta), ERROR_FAIL_I24);
    EXPECT_EQ(changeDirectory("E:\\"), ERROR_FAIL_I24);
    EXPECT_EQ(getFreeSpace(5, a, b, cl, t), ERROR_FAIL_I24);
    EXPECT_EQ(getVolumeSerial(5, serial), ERROR_FAIL_I24);
    char buffer[64];
    EXPECT_EQ(getCurrentDirectory(5, buffer), DOS_OK);   // kept by DOS, no disk access
}

TEST_F(PathsTest, PathsStayInsideTheDriveFolder) {
    ASSERT_EQ(symlink((root + "/outside").c_str(), (c + "/link").c_str()), 0);
    ASSERT_EQ(symlink("/etc", (c + "/etclink").c_str()), 0);
    ASSERT_EQ(symlink("/etc/passwd", (c + "/pw").c_str()), 0);
    ASSERT_EQ(symlink("../../outside/secret.txt", (c + "/sub/up.txt").c_str()), 0);
    ASSERT_EQ(symlink("sub", (c + "/inner").c_str()), 0);   // stays inside: followed

    struct Case {
        const char* path;
        uint16_t error;
    };
    const Case cases[] = {
        {"C:\\..\\..\\etc\\passwd", ERROR_PATH_NOT_FOUND},
        {"C:\\..\\outside\\secret.txt", ERROR_PATH_NOT_FOUND},
        {"\\sub\\..\\..\\..\\outside\\secret.txt", ERROR_PATH_NOT_FOUND},
        {"C:\\ETCLINK\\PASSWD", ERROR_PATH_NOT_FOUND},
        {"C:\\LINK\\SECRET.TXT", ERROR_PATH_NOT_FOUND},
        {"C:\\PW", ERROR_FILE_NOT_FOUND},
        {"C:\\SUB\\UP.TXT", ERROR_FILE_NOT_FOUND},
        {"C:\\INNER\\FILE.TXT", DOS_OK},
    };
    for (const Case& k : cases) EXPECT_EQ(openError(k.path), k.error) << k.path;

    // The escaping links are not even listed.
    uint8_t dta[43];
    std::vector<std::string> names;
    for (uint16_t e = findFirst("C:\\*.*", 0x16, dta); e == DOS_OK; e = findNext(dta))
        names.push_back(reinterpret_cast<const char*>(dta + 30));
    EXPECT_EQ(names, (std::vector<std::string>{"INNER", "SUB"}));

    char host[512];
    ASSERT_EQ(hostPathOf("C:\\..\\..", host, sizeof host), DOS_OK);
    EXPECT_EQ(std::string(host), fs::canonical(c).string());
    EXPECT_EQ(changeDirectory("C:\\ETCLINK"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(deleteFile("C:\\PW"), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(fs::is_symlink(c + "/pw"));
}

// File services on DOS names: opening by alias, creation with lower-case host names and the
// archive bit, read-only files refused by the kernel itself (the tests run as root too),
// rename, directories, attributes, file times, the read-only and the system drive.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "machine_fixture.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

// Adds a read-only drive D: to the machine of the base fixture, so that refused writes can be
// compared with the writable drive C: in folder c. The helpers look from both sides: write,
// content, storedAttributes and makeReadOnly work on host files, while readAll goes through the
// kernel under a DOS name.
struct FilesTest : KernelMachineTest {
    std::string d;   // drive D:'s folder, mounted read-only

    // A fatal failure inside makeFolders() leaves only that function, so it is tested here before
    // anything uses the folders. D: has to be in the drive list before boot() runs.
    void SetUp() override {
        makeFolders();
        if (HasFatalFailure()) return;
        d = root + "/d";
        fs::create_directories(d);
        config.drives.push_back({'D', d, true});
        boot();
    }

    // The temporary stream is destroyed at the end of the statement, which flushes and closes it,
    // so the text is in the file before a kernel call looks at it. An existing file is replaced.
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
    }
    // A file that cannot be opened gives an empty string too, the same as an empty file.
    static std::string content(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string readAll(const char* dosPath) {
        uint16_t handle;
        EXPECT_EQ(openFile(dosPath, 0, handle), DOS_OK) << dosPath;
        std::string text;
        uint8_t buffer[512];
        uint16_t done = 0;
        // A successful read of 0 bytes means the end of the file, so the result and the count are
        // both tested. The text is appended by count, which keeps NUL bytes in it.
        while (readHandle(handle, buffer, sizeof buffer, done) == DOS_OK && done > 0)
            text.append(reinterpret_cast<char*>(buffer), done);
        closeHandle(handle);
        return text;
    }
    // Returns the attribute text as it is stored on the host, such as "0x20", or "none" when
    // getxattr fails. The value has no terminating NUL of its own, so the string is built from the
    // returned length.
    static std::string storedAttributes(const std::string& path) {
        char text[32] = {};
        ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", text, sizeof text - 1);
        return n < 0 ? "none" : std::string(text, size_t(n));
    }
    // Takes a host name below C:'s folder, not a DOS name. The kernel reports a file without write
    // permission as ATTRIBUTE_READ_ONLY.
    void makeReadOnly(const std::string& name) { chmod((c + "/" + name).c_str(), 0444); }
};

}  // namespace

// The alias of "my long name.txt" drops the spaces, keeps six letters and adds a number: MYLONG,
// ~1, .TXT. "Mixed.Txt" already fits eight plus three characters and is only put in upper case.
TEST_F(FilesTest, LongHostNameOpensUnderItsAlias) {
    write(c + "/my long name.txt", "long");
    write(c + "/Mixed.Txt", "mixed");
    EXPECT_EQ(readAll("MYLONG~1.TXT"), "long");
    EXPECT_EQ(readAll("c:\\mylong~1.txt"), "long");   // any case
    EXPECT_EQ(readAll("MIXED.TXT"), "mixed");
    // The host name itself reaches the entry too, in any letter case; a near miss does not.
    EXPECT_EQ(readAll("My Long Name.txt"), "long");
    uint16_t handle;
    EXPECT_EQ(openFile("MY LONG NAMES.TXT", 0, handle), ERROR_FILE_NOT_FOUND);
}

// Both host names become NOTES.TXT in upper case, but one DOS name can stand for one file only.
// The name that sorts later therefore gets a numbered alias, although it is short enough to need
// none.
TEST_F(FilesTest, CaseOnlyDuplicatesAreBothReachable) {
    write(c + "/NOTES.TXT", "upper");
    write(c + "/notes.txt", "lower");
    EXPECT_EQ(readAll("NOTES.TXT"), "upper");   // "NOTES.TXT" sorts first on the host
    EXPECT_EQ(readAll("NOTES~1.TXT"), "lower");
}

TEST_F(FilesTest, CreatedFilesGetLowerCaseNamesAndArchive) {
    uint16_t handle, done;
    ASSERT_EQ(createFile("C:\\NEW.TXT", 0, handle), DOS_OK);
    ASSERT_EQ(writeHandle(handle, reinterpret_cast<const uint8_t*>("abc"), 3, done), DOS_OK);
    closeHandle(handle);
    EXPECT_EQ(content(c + "/new.txt"), "abc");
    // The create asked for attribute 0, so the archive bit 0x20 was added by the kernel.
    EXPECT_EQ(storedAttributes(c + "/new.txt"), "0x20");
    uint16_t attributes;
    ASSERT_EQ(getAttributes("new.txt", attributes), DOS_OK);
    EXPECT_EQ(attributes, ATTRIBUTE_ARCHIVE);

    // 3Ch on an existing file truncates it; 5Bh refuses it.
    ASSERT_EQ(createFile("NEW.TXT", ATTRIBUTE_HIDDEN, handle), DOS_OK);
    closeHandle(handle);
    EXPECT_EQ(content(c + "/new.txt"), "");
    // Creating over an existing file also applies the attributes given: hidden 0x02 with the
    // archive bit 0x20 makes 0x22.
    EXPECT_EQ(storedAttributes(c + "/new.txt"), "0x22");
    EXPECT_EQ(createNewFile("new.txt", 0, handle), ERROR_FILE_EXISTS);

    struct Case {
        const char* path;
        uint16_t attributes;
        uint16_t error;
    };
    // A missing directory, a forbidden character and a wildcard all end as path not found, not as
    // file not found. The volume attribute is refused even though the name itself is valid, and Q:
    // is not mounted.
    const Case failures[] = {
        {"NODIR\\X.TXT", 0, ERROR_PATH_NOT_FOUND},
        {"A<B.TXT", 0, ERROR_PATH_NOT_FOUND},
        {"*.TXT", 0, ERROR_PATH_NOT_FOUND},
        {"LABEL", ATTRIBUTE_VOLUME, ERROR_ACCESS_DENIED},
        {"Q:\\X", 0, ERROR_INVALID_DRIVE},
    };
    for (const Case& f : failures)
        EXPECT_EQ(createFile(f.path, f.attributes, handle), f.error) << f.path;
    // An existing directory can be neither replaced nor opened as a file, and both attempts give
    // the same error.
    fs::create_directories(c + "/adir");
    EXPECT_EQ(createFile("ADIR", 0, handle), ERROR_ACCESS_DENIED);
    EXPECT_EQ(openFile("ADIR", 0, handle), ERROR_ACCESS_DENIED);
}

// The witness sees each new file before its name exists, as the very file that then has it;
// a name taken meanwhile fails the create as before and leaves only that file.
struct Witnessed {
    std::string path;
    bool namedAlready = false;
    // Ties the descriptor shown to the witness to the file found under the name afterwards; 0
    // means that fstat failed.
    ino_t inode = 0;
};
// Global because the witness receives just a descriptor and a path, with no argument through which
// a test could pass its own storage.
Witnessed witnessed;
// Identifies the file through the descriptor, since the path may not exist yet at this moment.
// Whether it does is what access() records.
void noteCreation(int fd, const char* hostPath) {
    struct stat file;
    witnessed.path = hostPath;
    witnessed.namedAlready = access(hostPath, F_OK) == 0;
    witnessed.inode = fstat(fd, &file) == 0 ? file.st_ino : 0;
}

TEST_F(FilesTest, ACreationWitnessKnowsTheFileBeforeItsName) {
    setCreationWitness(noteCreation);
    uint16_t handle;
    // Clears the results of an earlier run, so that the values checked below come from this
    // create.
    witnessed = {};
    ASSERT_EQ(createNewFile("C:\\SEEN.TXT", 0, handle), DOS_OK);
    closeHandle(handle);
    struct stat file;
    ASSERT_EQ(stat((c + "/seen.txt").c_str(), &file), 0);
    EXPECT_EQ(witnessed.path, c + "/seen.txt");
    // Equal inode numbers show that the file was not copied or made again between the call of the
    // witness and the naming.
    EXPECT_EQ(witnessed.inode, file.st_ino);
    // Only a host with unnamed files can show the file before its name.
    int unnamed = open(c.c_str(), O_TMPFILE | O_RDWR, 0600);
    // Support for O_TMPFILE depends on the file system, so the probe is made in C:'s own folder.
    // It leaves nothing behind, because an unnamed file disappears when its last descriptor is
    // closed.
    if (unnamed >= 0) {
        close(unnamed);
        EXPECT_FALSE(witnessed.namedAlready);
    }
    EXPECT_EQ(storedAttributes(c + "/seen.txt"), "0x20");

    write(c + "/taken.txt", "kept");
    EXPECT_EQ(createNewFile("TAKEN.TXT", 0, handle), ERROR_FILE_EXISTS);
    EXPECT_EQ(content(c + "/taken.txt"), "kept");
    // Takes the witness out again, so that later tests in the same process run without it.
    setCreationWitness(nullptr);
}

// Mode bits do not stop root, and on the host deleting or renaming depends on the directory rather
// than on the file's mode. The host alone would let these calls through, so the errors have to
// come from the kernel's own check.
TEST_F(FilesTest, ReadOnlyFilesAreRefusedEvenToRoot) {
    write(c + "/locked.txt", "keep");
    makeReadOnly("locked.txt");
    uint16_t handle, attributes;
    ASSERT_EQ(getAttributes("LOCKED.TXT", attributes), DOS_OK);
    EXPECT_EQ(attributes, ATTRIBUTE_READ_ONLY);
    // Access modes 1 and 2 are write-only and read/write; mode 0, used by readAll, stays allowed.
    EXPECT_EQ(openFile("LOCKED.TXT", 1, handle), ERROR_ACCESS_DENIED);
    EXPECT_EQ(openFile("LOCKED.TXT", 2, handle), ERROR_ACCESS_DENIED);
    EXPECT_EQ(createFile("LOCKED.TXT", 0, handle), ERROR_ACCESS_DENIED);
    EXPECT_EQ(deleteFile("LOCKED.TXT"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(renameFile("LOCKED.TXT", "OTHER.TXT"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(content(c + "/locked.txt"), "keep");
    EXPECT_EQ(readAll("LOCKED.TXT"), "keep");   // reading is fine

    // Clearing the attribute gives the host file its owner write permission back. The delete
    // below, refused a moment ago, succeeds only after this.
    ASSERT_EQ(setAttributes("LOCKED.TXT", 0), DOS_OK);
    EXPECT_NE(fs::status(c + "/locked.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(deleteFile("LOCKED.TXT"), DOS_OK);

    // Created read-only: the file is read-only, the handle still writes.
    uint16_t done;
    ASSERT_EQ(createFile("RO.TXT", ATTRIBUTE_READ_ONLY, handle), DOS_OK);
    EXPECT_EQ(writeHandle(handle, reinterpret_cast<const uint8_t*>("x"), 1, done), DOS_OK);
    closeHandle(handle);
    // The attribute counts from the next open for writing; the handle that came from the create
    // was not bound by it.
    EXPECT_EQ(openFile("RO.TXT", 1, handle), ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, AttributesAreStoredAndChecked) {
    write(c + "/a.txt", "");
    ASSERT_EQ(setAttributes("A.TXT", ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM), DOS_OK);
    // Hidden 0x02 and system 0x04 are stored as "0x6", without a leading zero. Unlike a create,
    // setAttributes adds no archive bit.
    EXPECT_EQ(storedAttributes(c + "/a.txt"), "0x6");
    uint16_t attributes;
    ASSERT_EQ(getAttributes("A.TXT", attributes), DOS_OK);
    EXPECT_EQ(attributes, ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM);
    // The volume and directory bits cannot be given to a file. The directory bit is accepted
    // further down, where the entry is a directory already.
    EXPECT_EQ(setAttributes("A.TXT", ATTRIBUTE_VOLUME), ERROR_ACCESS_DENIED);
    EXPECT_EQ(setAttributes("A.TXT", ATTRIBUTE_DIRECTORY), ERROR_ACCESS_DENIED);
    EXPECT_EQ(setAttributes("MISSING.TXT", 0), ERROR_FILE_NOT_FOUND);
    fs::create_directories(c + "/dir");
    ASSERT_EQ(getAttributes("DIR", attributes), DOS_OK);
    EXPECT_EQ(attributes, ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(setAttributes("DIR", ATTRIBUTE_DIRECTORY | ATTRIBUTE_HIDDEN), DOS_OK);
    // The root has no attributes to report and answers like a path with a missing directory.
    EXPECT_EQ(getAttributes("C:\\", attributes), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(getAttributes("NOWHERE\\A.TXT", attributes), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, RenameWithinTheDrive) {
    fs::create_directories(c + "/sub");
    fs::create_directories(c + "/old dir");
    write(c + "/a.txt", "a");
    write(c + "/b.txt", "b");
    ASSERT_EQ(renameFile("A.TXT", "SUB\\MOVED.TXT"), DOS_OK);   // across directories
    EXPECT_EQ(content(c + "/sub/moved.txt"), "a");
    // "old dir" has a space, so its alias is OLDDIR~1 although the letters alone would fit into
    // eight characters.
    ASSERT_EQ(renameFile("OLDDIR~1", "NEWDIR"), DOS_OK);        // a directory, in place
    EXPECT_TRUE(fs::is_directory(c + "/newdir"));

    struct Case {
        const char* from;
        const char* to;
        uint16_t error;
    };
    // Each row must leave B.TXT in place, since later rows and the check after the loop use it. A
    // new name that differs only in letter case counts as an existing target, and a wildcard in
    // the new name is refused, not filled in from the old one.
    const Case failures[] = {
        {"B.TXT", "SUB\\MOVED.TXT", ERROR_ACCESS_DENIED},   // the target exists
        {"B.TXT", "b.txt", ERROR_ACCESS_DENIED},
        {"MISSING.TXT", "X.TXT", ERROR_FILE_NOT_FOUND},
        {"B.TXT", "NODIR\\X.TXT", ERROR_PATH_NOT_FOUND},
        {"B.TXT", "D:\\B.TXT", ERROR_NOT_SAME_DEVICE},
        {"NEWDIR", "SUB\\NEWDIR", ERROR_ACCESS_DENIED},       // directories are not moved
        {"B.TXT", "B*.TXT", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& f : failures) EXPECT_EQ(renameFile(f.from, f.to), f.error) << f.from;
    EXPECT_EQ(content(c + "/b.txt"), "b");
}

TEST_F(FilesTest, DirectoriesMadeAndRemoved) {
    ASSERT_EQ(makeDirectory("C:\\Work"), DOS_OK);
    EXPECT_TRUE(fs::is_directory(c + "/work"));
    EXPECT_EQ(makeDirectory("WORK"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(makeDirectory("NODIR\\X"), ERROR_PATH_NOT_FOUND);
    // The root always exists, so making it fails like making any directory that is already there.
    EXPECT_EQ(makeDirectory("\\"), ERROR_ACCESS_DENIED);
    ASSERT_EQ(makeDirectory("WORK\\INNER"), DOS_OK);
    EXPECT_EQ(removeDirectory("WORK"), ERROR_ACCESS_DENIED);   // not empty
    // The current directory cannot be removed, even when it is empty and named by its full path.
    // Changing to the root is what lets the same removal succeed below.
    ASSERT_EQ(changeDirectory("WORK\\INNER"), DOS_OK);
    EXPECT_EQ(removeDirectory("C:\\WORK\\INNER"), ERROR_CURRENT_DIRECTORY);
    ASSERT_EQ(changeDirectory("\\"), DOS_OK);
    EXPECT_EQ(removeDirectory("WORK\\INNER"), DOS_OK);
    EXPECT_EQ(removeDirectory("WORK"), DOS_OK);
    // removeDirectory answers path not found both for a missing name and for a plain file, while
    // deleteFile reports a missing name as file not found.
    EXPECT_EQ(removeDirectory("WORK"), ERROR_PATH_NOT_FOUND);
    write(c + "/f.txt", "");
    EXPECT_EQ(removeDirectory("F.TXT"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(deleteFile("F.TXT"), DOS_OK);
    EXPECT_EQ(deleteFile("F.TXT"), ERROR_FILE_NOT_FOUND);
    // A directory path longer than 47h can give back is refused.
    std::string deep = "C:";
    // A level adds a backslash and eight characters, 9 in all. Seven levels make 63, or 62 without
    // the leading backslash, which fits the 64-byte buffer of 47h with its NUL; an eighth level
    // would make 71.
    for (int i = 0; i < 7; ++i) {
        deep += "\\DIRNAME" + std::to_string(i);
        ASSERT_EQ(makeDirectory(deep.c_str()), DOS_OK) << deep;
    }
    EXPECT_EQ(makeDirectory((deep + "\\DIRNAME7").c_str()), ERROR_PATH_NOT_FOUND);
}

// The low four bits of the action say what to do with an existing file: 0 fail, 1 open, 2 replace.
// The high four bits deal with a missing one: 0 fail, 1 create. So 0x11 opens or creates, and 3 in
// the low bits is invalid.
TEST_F(FilesTest, ExtendedOpenActions) {
    write(c + "/old.txt", "old");
    struct Case {
        const char* path;
        uint8_t action;
        uint16_t error;
        uint16_t result;
    };
    // The rows depend on their order: NEW.TXT has to be missing in the third row and is made by
    // the fourth, and the fifth empties the OLD.TXT that the first one opens.
    const Case cases[] = {
        {"OLD.TXT", 0x01, DOS_OK, 1},                  // open
        {"OLD.TXT", 0x10, ERROR_FILE_EXISTS, 0},        // create only
        {"NEW.TXT", 0x01, ERROR_FILE_NOT_FOUND, 0},
        {"NEW.TXT", 0x11, DOS_OK, 2},                  // created
        {"OLD.TXT", 0x12, DOS_OK, 3},                  // replaced
        {"OLD.TXT", 0x03, ERROR_INVALID_FUNCTION, 0},
    };
    for (const Case& k : cases) {
        uint16_t handle = 0, result = 0;
        EXPECT_EQ(extendedOpen(k.path, 2, 0, k.action, handle, result), k.error) << k.path;
        // The action taken and the handle are meaningful only after a success, so a failed call
        // has nothing to close.
        if (k.error == DOS_OK) {
            EXPECT_EQ(result, k.result) << k.path;
            closeHandle(handle);
        }
    }
    EXPECT_EQ(content(c + "/old.txt"), "");
    EXPECT_TRUE(fs::exists(c + "/new.txt"));
}

TEST_F(FilesTest, TemporaryFilesAndFileTimes) {
    // The buffer is input and output: it holds the directory on entry and the complete path on
    // return, so it needs room for the name that is added.
    char path[80] = "C:\\";
    uint16_t handle;
    ASSERT_EQ(createTemporaryFile(path, 0, handle), DOS_OK);
    // 3 characters for "C:\" and 8 for the generated name.
    EXPECT_EQ(std::strlen(path), 11u);
    uint16_t attributes;
    EXPECT_EQ(getAttributes(path, attributes), DOS_OK);
    // The time is packed as hour, minute and two-second units, the date as years since 1980, month
    // and day. These words mean 10:30:10 on 3 February 2001; an even number of seconds comes back
    // without loss.
    ASSERT_EQ(setFileTime(handle, (10 << 11) | (30 << 5) | 5, ((2001 - 1980) << 9) | (2 << 5) | 3),
              DOS_OK);
    uint16_t time = 0, date = 0;
    ASSERT_EQ(getFileTime(handle, time, date), DOS_OK);
    EXPECT_EQ(time, (10 << 11) | (30 << 5) | 5);
    EXPECT_EQ(date, ((2001 - 1980) << 9) | (2 << 5) | 3);
    closeHandle(handle);
    // The first file still exists at this point, so the same directory has to yield a different
    // name.
    char second[80] = "C:\\";
    ASSERT_EQ(createTemporaryFile(second, 0, handle), DOS_OK);
    closeHandle(handle);
    EXPECT_STRNE(path, second);
}

TEST_F(FilesTest, ReadOnlyDriveRaisesWriteProtection) {
    write(d + "/here.txt", "here");
    EXPECT_EQ(readAll("D:\\HERE.TXT"), "here");
    uint16_t handle;
    // The default critical-error answer is Fail: error 83.
    EXPECT_EQ(createFile("D:\\NEW.TXT", 0, handle), ERROR_FAIL_I24);
    EXPECT_EQ(deleteFile("D:\\HERE.TXT"), ERROR_FAIL_I24);
    EXPECT_EQ(renameFile("D:\\HERE.TXT", "D:\\X.TXT"), ERROR_FAIL_I24);
    EXPECT_EQ(makeDirectory("D:\\DIR"), ERROR_FAIL_I24);
    EXPECT_EQ(setAttributes("D:\\HERE.TXT", ATTRIBUTE_HIDDEN), ERROR_FAIL_I24);
    EXPECT_EQ(deleteFile("D:\\MISSING.TXT"), ERROR_FILE_NOT_FOUND);   // nothing to write
    // D:'s folder is writable on the host, so nothing but the drive's read-only flag kept these
    // changes from happening.
    EXPECT_TRUE(fs::exists(d + "/here.txt"));
    EXPECT_FALSE(fs::exists(d + "/new.txt"));
}

TEST_F(FilesTest, SystemDrive) {
    const uint8_t bytes[] = {'H', 'E', 'L', 'L', 'O'};
    ASSERT_TRUE(registerSystemFile("HELLO.COM", bytes));
    EXPECT_EQ(readAll("Z:\\HELLO.COM"), "HELLO");
    EXPECT_EQ(readAll("z:\\hello.com"), "HELLO");   // each open reads from the start
    EXPECT_FALSE(registerSystemFile("BAD NAME.COM", bytes));
    uint16_t handle;
    EXPECT_EQ(openFile("Z:\\COMMAND.COM", 0, handle), DOS_OK);
    closeHandle(handle);
    EXPECT_EQ(createFile("Z:\\NEW.TXT", 0, handle), ERROR_FAIL_I24);
    EXPECT_EQ(openFile("Z:\\MISSING.COM", 0, handle), ERROR_FILE_NOT_FOUND);
    char host[256];
    ASSERT_EQ(hostPathOf("Z:\\COMMAND.COM", host, sizeof host), DOS_OK);
    // COMMAND.COM stands for the running program itself, so its host path is the link to the
    // current executable.
    EXPECT_STREQ(host, "/proc/self/exe");
    char label[12];
    EXPECT_EQ(changeDirectory("Z:\\"), DOS_OK);
    EXPECT_EQ(changeDirectory("Z:\\SUB"), ERROR_PATH_NOT_FOUND);
    // Drives count from 1 for A: here, so 26 is Z:. The label buffer has room for 11 characters
    // and the NUL.
    EXPECT_EQ(getVolumeLabel(26, label), DOS_OK);
}

// The counts are 16-bit words, so with at most 64 sectors of 512 bytes in a cluster the largest
// size that can be told is 65535 * 64 * 512, just under 2 GB. Free clusters must still not exceed
// the total on a larger host disk.
TEST_F(FilesTest, FreeSpaceFitsSixteenBits) {
    uint16_t perCluster = 0, freeClusters = 0, bytes = 0, total = 0;
    ASSERT_EQ(getFreeSpace(3, perCluster, freeClusters, bytes, total), DOS_OK);
    EXPECT_EQ(bytes, 512);
    EXPECT_GE(perCluster, 1);
    EXPECT_LE(perCluster, 64);
    // True for powers of two only: 64 & 63 is 0, while 48 & 47 is 32.
    EXPECT_EQ(perCluster & (perCluster - 1), 0);
    EXPECT_LE(freeClusters, total);
    EXPECT_GT(total, 0);
    EXPECT_EQ(getFreeSpace(17, perCluster, freeClusters, bytes, total), ERROR_INVALID_DRIVE);
}

TEST_F(FilesTest, HostPathOfNamesTheHostFile) {
    fs::create_directories(c + "/Tools");
    write(c + "/Tools/my tool.exe", "");
    char host[512];
    ASSERT_EQ(hostPathOf("C:\\TOOLS\\MYTOOL~1.EXE", host, sizeof host), DOS_OK);
    // The result has symbolic links resolved, so the expected folder is made canonical as well.
    // The directory and the file keep the spelling of the host.
    EXPECT_EQ(std::string(host), fs::canonical(c).string() + "/Tools/my tool.exe");
    EXPECT_EQ(hostPathOf("C:\\TOOLS\\NONE.EXE", host, sizeof host), ERROR_FILE_NOT_FOUND);
    // The path does not fit into 10 bytes, and the call fails rather than return a shortened path.
    EXPECT_EQ(hostPathOf("C:\\TOOLS\\MYTOOL~1.EXE", host, 10), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, DeviceNamesComeBeforeFiles) {
    write(c + "/nul.txt", "file");   // a host file named like a device stays hidden behind it
    uint16_t handle;
    // A device is recognized by its base name in any letter case. The extension is ignored, and
    // the directory need not exist: C:\SUB is not created in this test.
    for (const char* name : {"NUL", "nul.txt", "C:\\SUB\\NUL", "con"}) {
        ASSERT_EQ(openFile(name, 0, handle), DOS_OK) << name;
        SystemFile* file = fileOfHandle(handle);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->kind, FileKind::Device) << name;
        closeHandle(handle);
    }
    EXPECT_EQ(deleteFile("NUL"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(makeDirectory("PRN"), ERROR_ACCESS_DENIED);
    char name[128];
    ASSERT_EQ(canonicalName("c:\\sub\\nul.txt", name), DOS_OK);
    // The directory and the extension are dropped, and a forward slash follows the drive, which
    // sets a device apart from a file in the root.
    EXPECT_STREQ(name, "C:/NUL");
    EXPECT_EQ(content(c + "/nul.txt"), "file");
}

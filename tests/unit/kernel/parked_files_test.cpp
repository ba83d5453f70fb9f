// Opening a file for reading again after it was closed, the way a batch file is read: whatever
// the kernel keeps between the opens, each open must behave as a fresh one. Position at 0,
// moves from there, the offset a child sharing the host file sees; every change between the
// opens (by the host or through the kernel) shows; the stamps that tell a reader the content
// is unchanged. The files are left to settle first, since only settled files are kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "kernel/machine.h"
#include "kernel/memory/address_space.h"
#include "kernel/process/process.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

struct ReopenTest : ::testing::Test {
    std::string root, c;

    void SetUp() override {
        char pattern[] = "/tmp/kelvash-reopen-XXXXXX";
        root = mkdtemp(pattern);
        c = root + "/c";
        fs::create_directories(c + "/sub");
        MachineConfig config;
        config.drives = {{'C', c, false}};
        config.executablePath = "/proc/self/exe";
        ASSERT_EQ(bootMachine(config), nullptr);
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(c + "/" + name, std::ios::binary) << text;
    }
    // The file rewritten by another process, which has ended when this returns.
    void writeFromOtherProcess(const std::string& name, const char* text) {
        std::string path = c + "/" + name;
        pid_t child = fork();
        if (child == 0) {
            int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
            bool written = fd >= 0 && ::write(fd, text, strlen(text)) == ssize_t(strlen(text));
            _exit(written ? 0 : 1);
        }
        int status = -1;
        waitpid(child, &status, 0);
        ASSERT_EQ(status, 0);
    }
    // Past the time after which a file's last change is sure to show the next one.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

    static std::string get(uint16_t handle, uint16_t count) {
        uint8_t buffer[256];
        uint16_t done = 0;
        if (readHandle(handle, buffer, count, done) != DOS_OK) return "<error>";
        return std::string(reinterpret_cast<char*>(buffer), done);
    }
    // The stamp of the file as a fresh DOS open gives it; false when none is given.
    static bool stampOf(const char* path, FileStamp& stamp) {
        uint16_t handle;
        EXPECT_EQ(openFile(path, 0, handle), DOS_OK) << path;
        bool given = openedFileStamp(handle, stamp);
        closeHandle(handle);
        return given;
    }
    // The whole file through a fresh DOS open, or "<error N>".
    static std::string readAll(const char* path) {
        uint16_t handle;
        if (uint16_t error = openFile(path, 0, handle)) return "<error " + std::to_string(error) + ">";
        std::string text, part;
        while (!(part = get(handle, 200)).empty() && part != "<error>") text += part;
        closeHandle(handle);
        return text;
    }
};

TEST_F(ReopenTest, EachOpenStartsAtTheBeginning) {
    write("F.TXT", "0123456789");
    settle();
    uint16_t handle;
    ASSERT_EQ(openFile("F.TXT", 0, handle), DOS_OK);
    EXPECT_EQ(get(handle, 7), "0123456");
    closeHandle(handle);

    uint32_t position = 0;
    ASSERT_EQ(openFile("F.TXT", 0, handle), DOS_OK);
    EXPECT_EQ(get(handle, 3), "012") << "not where the last reader stopped";
    closeHandle(handle);

    ASSERT_EQ(openFile("F.TXT", 0, handle), DOS_OK);
    ASSERT_EQ(seekHandle(handle, 1, 4, position), DOS_OK);
    EXPECT_EQ(position, 4u) << "a move from the current position starts at 0";
    EXPECT_EQ(get(handle, 2), "45");
    closeHandle(handle);

    ASSERT_EQ(openFile("F.TXT", 0, handle), DOS_OK);
    ASSERT_EQ(seekHandle(handle, 1, 0, position), DOS_OK);
    EXPECT_EQ(position, 0u);
    ASSERT_EQ(seekHandle(handle, 2, -3, position), DOS_OK);
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(get(handle, 5), "789");
    closeHandle(handle);

    // Before the start: the position wraps as DOS gives it, and reading still starts at 0.
    ASSERT_EQ(openFile("F.TXT", 0, handle), DOS_OK);
    ASSERT_EQ(seekHandle(handle, 1, -1, position), DOS_OK);
    EXPECT_EQ(position, 0xFFFFFFFFu);
    EXPECT_EQ(get(handle, 2), "01");
    closeHandle(handle);
}

TEST_F(ReopenTest, TwoReadersOfOneFileKeepTheirOwnPositions) {
    write("F.TXT", "abcdef");
    settle();
    uint16_t first, second;
    ASSERT_EQ(openFile("F.TXT", 0, first), DOS_OK);
    ASSERT_EQ(openFile("F.TXT", 0, second), DOS_OK);
    EXPECT_EQ(get(first, 2), "ab");
    closeHandle(first);
    closeHandle(second);
    ASSERT_EQ(openFile("F.TXT", 0, first), DOS_OK);
    ASSERT_EQ(openFile("F.TXT", 0, second), DOS_OK);
    EXPECT_EQ(get(first, 2), "ab");
    EXPECT_EQ(get(second, 3), "abc");
    EXPECT_EQ(get(first, 2), "cd");
    closeHandle(first);
    closeHandle(second);
}

TEST_F(ReopenTest, AChildSharingTheHostFileFindsTheDosPosition) {
    // A secondary shell runs in a copy of the process and reads the inherited host file
    // directly, so the host offset must be DOS's before the child starts.
    write("F.TXT", "0123456789");
    settle();
    uint16_t handle;
    ASSERT_EQ(openFile("F.TXT", 0, handle), DOS_OK);
    EXPECT_EQ(get(handle, 8), "01234567");
    closeHandle(handle);
    ASSERT_EQ(openFile("F.TXT", 0, handle), DOS_OK);
    constexpr uint16_t CHILD = 0x5000;
    std::memset(hostAddress(CHILD, 0), 0, 0x100);
    inheritHandles(currentPsp(), CHILD);
    char bytes[4] = {};
    ASSERT_EQ(read(fileOfHandle(handle)->hostFd, bytes, 3), 3);
    EXPECT_STREQ(bytes, "012");
    closeAllHandles(CHILD);
    closeHandle(handle);
}

TEST_F(ReopenTest, EveryChangeBetweenOpensShows) {
    const bool root = geteuid() == 0;
    struct Case {
        const char* name;   // C:\<name>, read once before the change
        std::function<void(ReopenTest&)> change;
        std::string expected;
    };
    const Case cases[] = {
        {"SAME.TXT", [](ReopenTest& t) { t.write("same.txt", "ORIGINAL TEXT"); }, "ORIGINAL TEXT"},
        {"LONGER.TXT", [](ReopenTest& t) { t.write("longer.txt", "original text and more"); },
         "original text and more"},
        {"SHORTER.TXT", [](ReopenTest& t) { t.write("shorter.txt", "orig"); }, "orig"},
        {"RENAMED.TXT",
         [](ReopenTest& t) {
             t.write("renamed.new", "put in its place");
             fs::rename(t.c + "/renamed.new", t.c + "/renamed.txt");
         },
         "put in its place"},
        {"GONE.TXT", [](ReopenTest& t) { fs::remove(t.c + "/gone.txt"); }, "<error 2>"},
        {"AGAIN.TXT",
         [](ReopenTest& t) {
             fs::remove(t.c + "/again.txt");
             t.write("again.txt", "a new file");
         },
         "a new file"},
        {"DELETED.TXT", [](ReopenTest&) { ASSERT_EQ(deleteFile("DELETED.TXT"), DOS_OK); },
         "<error 2>"},
        {"MOVED.TXT", [](ReopenTest&) { ASSERT_EQ(renameFile("MOVED.TXT", "ELSE.TXT"), DOS_OK); },
         "<error 2>"},
        {"WRITTEN.TXT",
         [](ReopenTest&) {
             uint16_t handle, done = 0;
             ASSERT_EQ(openFile("WRITTEN.TXT", 1, handle), DOS_OK);
             ASSERT_EQ(writeHandle(handle, reinterpret_cast<const uint8_t*>("REWRITTEN"), 9, done),
                       DOS_OK);
             closeHandle(handle);
         },
         "REWRITTENtext"},
        {"CASE.TXT",
         [](ReopenTest& t) {
             fs::remove(t.c + "/case.txt");
             t.write("CASE.TXT", "the upper-case twin");
         },
         "the upper-case twin"},   // the name now stands for another host file
        {"SUB\\F.TXT",
         [](ReopenTest& t) {
             fs::rename(t.c + "/sub", t.c + "/old");
             fs::create_directories(t.c + "/sub");
             t.write("sub/f.txt", "another folder");
         },
         "another folder"},
        {"LOCKED.TXT", [](ReopenTest& t) { chmod((t.c + "/locked.txt").c_str(), 0); },
         root ? "original text" : "<error 5>"},
        {"OTHER.TXT", [](ReopenTest& t) { t.writeFromOtherProcess("other.txt", "from elsewhere"); },
         "from elsewhere"},   // another process: nothing of this one's own is involved
    };
    for (const Case& test : cases) {
        std::string host = test.name;
        for (char& ch : host) ch = ch == '\\' ? '/' : char(std::tolower(ch));
        write(host, "original text");
    }
    settle();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Opened again and again, as a batch file is for each line (what is kept between the
        // opens then changes).
        for (int open = 0; open < 20; ++open)
            ASSERT_EQ(readAll(test.name), "original text") << "unchanged, opened again";
        test.change(*this);
        EXPECT_EQ(readAll(test.name), test.expected);
    }
}

TEST_F(ReopenTest, AForkedCopySeesChangesMadeAfterItsStart) {
    // A secondary shell runs in a copy of the process: what the original knew unchanged must
    // not stand there, where changes are not reported.
    write("f.txt", "before");
    settle();
    FileStamp before, after;
    ASSERT_TRUE(stampOf("F.TXT", before));
    for (int open = 0; open < 20; ++open) ASSERT_TRUE(stampOf("F.TXT", after));
    pid_t child = fork();
    if (child == 0) {
        int fd = open((c + "/f.txt").c_str(), O_WRONLY | O_TRUNC);
        bool written = fd >= 0 && ::write(fd, "after", 5) == 5;
        bool stampMoved = !stampOf("F.TXT", after) || !(after == before);
        _exit(written && stampMoved ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0) << "the copy vouched for the content it had before";
    EXPECT_EQ(readAll("F.TXT"), "after");
}

TEST_F(ReopenTest, StampsAreEqualExactlyWhileTheFileIsUnchanged) {
    write("f.txt", "stamped");
    write("sub/l.txt", "target");
    fs::create_symlink("sub/l.txt", c + "/link.txt");
    settle();
    FileStamp first, second, third;
    ASSERT_TRUE(stampOf("F.TXT", first));
    ASSERT_TRUE(stampOf("F.TXT", second));
    EXPECT_EQ(first, second);
    write("f.txt", "STAMPED");   // same size
    EXPECT_FALSE(stampOf("F.TXT", third)) << "just changed: no stamp can be trusted yet";
    settle();
    ASSERT_TRUE(stampOf("F.TXT", third));
    EXPECT_FALSE(first == third);

    FileStamp ignored;
    uint16_t handle;
    ASSERT_EQ(openFile("NUL", 0, handle), DOS_OK);
    EXPECT_FALSE(openedFileStamp(handle, ignored)) << "a device";
    closeHandle(handle);
    ASSERT_EQ(openFile("F.TXT", 2, handle), DOS_OK);
    EXPECT_FALSE(openedFileStamp(handle, ignored)) << "opened for writing";
    closeHandle(handle);
    EXPECT_EQ(readAll("LINK.TXT"), "target");
    EXPECT_FALSE(stampOf("LINK.TXT", ignored)) << "a symlink may change where it leads";
}

}  // namespace

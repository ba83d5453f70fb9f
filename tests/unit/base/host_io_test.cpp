// The host I/O helpers: whole transfers through a pipe and a file, and the owned descriptor's
// single close across moves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <utility>

#include "base/ascii.h"
#include "base/host_io.h"

namespace {

// Reading the descriptor's flags fails only if the number is not open, and it changes nothing.
bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// A mebibyte exceeds the usual pipe buffer, so the helpers must go on after partial transfers. The
// writer needs its own thread, since it blocks until the reader makes room.
TEST(HostIo, WholeTransfersThroughAPipeLargerThanItsBuffer) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string sent(1 << 20, 'x');
    // Scattered letters make a lost or misplaced piece visible: index 0 gets 'a', index 4099 gets
    // 'r' (4099 % 26 = 17).
    for (size_t i = 0; i < sent.size(); i += 4099) sent[i] = char('a' + i % 26);
    std::thread writer([&] {
        HostTransfer written = hostWriteAll(fds[1], sent.data(), sent.size());
        EXPECT_EQ(written.done, sent.size());
        EXPECT_EQ(written.error, 0);
        // The reader asks for 10 bytes more than are sent and would wait for them forever if this
        // end stayed open.
        close(fds[1]);
    });
    std::string received(sent.size() + 10, '\0');
    HostTransfer read = hostReadAll(fds[0], received.data(), received.size());
    writer.join();
    close(fds[0]);
    // The read ends at the end of the pipe, short of the size asked for, without an error.
    EXPECT_EQ(read.done, sent.size());
    EXPECT_EQ(read.error, 0);
    received.resize(read.done);
    EXPECT_EQ(received, sent);
}

TEST(HostIo, ReadAtAnOffsetAndFailures) {
    char path[] = "/tmp/kelvash_host_io_XXXXXX";
    OwnedFd file(mkstemp(path));
    ASSERT_TRUE(file.valid());
    // The name goes at once; the file lives on until its descriptor is closed, so a failing check
    // leaves nothing behind.
    unlink(path);
    ASSERT_EQ(hostWriteAll(file.get(), "0123456789", 10).done, 10u);
    char buffer[8] = {};
    // Ten bytes read from offset 6 leave four, fewer than the eight asked for.
    HostTransfer tail = hostReadAllAt(file.get(), buffer, sizeof buffer, 6);
    EXPECT_EQ(tail.done, 4u);
    EXPECT_EQ(std::string(buffer, tail.done), "6789");
    HostTransfer failed = hostReadAll(-1, buffer, sizeof buffer);
    EXPECT_EQ(failed.done, 0u);
    EXPECT_EQ(failed.error, EBADF);
}

TEST(HostIo, OwnedDescriptorClosesOnceAfterMoves) {
    int raw = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        OwnedFd first(raw);
        OwnedFd second(std::move(first));
        EXPECT_FALSE(first.valid());
        OwnedFd third;
        third = std::move(second);
        EXPECT_EQ(third.get(), raw);
        EXPECT_TRUE(isOpen(raw));
    }
    // Leaving the block destroyed all three owners, but only third still held the descriptor.
    EXPECT_FALSE(isOpen(raw));
    OwnedFd kept(open("/dev/null", O_RDONLY | O_CLOEXEC));
    // After release() the destructor no longer closes the descriptor, so the test does.
    int released = kept.release();
    EXPECT_FALSE(kept.valid());
    EXPECT_TRUE(isOpen(released));
    close(released);
}

TEST(Ascii, UpperCaseTouchesOnlyAsciiLetters) {
    EXPECT_EQ(asciiUpper('a'), 'A');
    EXPECT_EQ(asciiUpper('z'), 'Z');
    // '{' and '`' are the direct neighbours of 'z' and 'a', where a range check off by one would
    // show.
    EXPECT_EQ(asciiUpper('{'), '{');
    EXPECT_EQ(asciiUpper('`'), '`');
    EXPECT_EQ(asciiUpper(uint8_t(0xE4)), uint8_t(0xE4));
    EXPECT_EQ(asciiUpper(uint8_t('q')), uint8_t('Q'));
}

}  // namespace

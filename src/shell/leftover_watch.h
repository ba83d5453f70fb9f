// A watcher process that outlives the shell and removes the temporary files the shell still had
// when it ended, however it ended (SIGKILL included, which no handler of our own can see).
#pragma once

#include <cstdint>

// Starts the watcher once (before the first file is made). Without a watcher (it could not be
// started) the calls below do nothing: the fatal-signal cleanup still covers every end but
// SIGKILL.
void startLeftoverWatch();
// Tells the watcher about a temporary file being made (its descriptor, and the host path it
// has or is about to get): the kernel's creation witness, so the file is known before it has
// its name.
void watchCreatedFile(int fd, const char* hostPath);
// The file (device and inode) is gone or has another owner now: deleted, renamed, removed by
// the fatal-signal cleanup. The watcher removes a file only while that path is still the same
// file, so a later file of the name is safe. Async-signal-safe.
void unwatchTemporaryFile(uint64_t device, uint64_t inode);

// The watcher's own program: the binary started under this name (argv[0]) with the socket as
// standard input runs runLeftoverWatch instead of the shell, and returns its exit code. Only
// a binary whose main says so (offerWatcherProgram) is started again that way; in any other
// (a test binary) the watcher is a forked copy.
constexpr const char* LEFTOVER_WATCH_NAME = "kelvash-cleanup";
int runLeftoverWatch();
void offerWatcherProgram();

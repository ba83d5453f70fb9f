// A watcher process that outlives the shell and removes the temporary files the shell still had
// when it ended, however it ended (SIGKILL included, which no handler of our own can see).
#pragma once

// Starts the watcher once (before the first file is made, so that the file is watched as soon
// as it exists). Without a watcher (it could not be started) the calls below do nothing: the
// fatal-signal cleanup still covers every end but SIGKILL.
void startLeftoverWatch();
// Tells the watcher about a temporary file just created (host path).
void watchTemporaryFile(const char* hostPath);
// The file is gone or has another owner now (deleted, renamed, removed by the fatal-signal
// cleanup). The watcher removes a file only while it is the same one (device and inode), so
// a later file of that name is safe. Async-signal-safe.
void unwatchTemporaryFile(const char* hostPath);

// The watcher's own program: the binary started under this name (argv[0]) with the socket as
// standard input runs runLeftoverWatch instead of the shell, and returns its exit code. Only
// a binary whose main says so (offerWatcherProgram) is started again that way; in any other
// (a test binary) the watcher is a forked copy.
constexpr const char* LEFTOVER_WATCH_NAME = "kelvash-cleanup";
int runLeftoverWatch();
void offerWatcherProgram();

// What a fatal signal (SIGTERM, SIGHUP, SIGKILL of the parent, a crash) must not leave behind:
// the temporary files of the line running, and a secondary shell's process and its program.
// What not even the handlers see (SIGKILL) the leftover watcher cleans after.
#pragma once

#include <sys/types.h>

// Installs the cleanup in the console's fatal-signal handlers.
void installSignalCleanup();
// Around the creation of a temporary file: the watcher that cleans up after a SIGKILL is
// started (the first time) and shown the file before it has its name; `made` false (the name
// was taken) makes it forget that file again.
void prepareTemporaryFiles();
void temporaryFileMade(bool made);
// A temporary file (DOS name) that is removed if the shell dies before it deletes it (to be
// called as soon as it exists), and its end (once deleted or renamed). Only a few are
// remembered at a time; the rest are not cleaned.
void rememberTemporaryFile(const char* dosName);
void forgetTemporaryFile(const char* dosName);
// Around the creation of a temporary file and its remembering (or its forgetting and removal):
// a fatal signal waits, so that no file is left between the two steps.
void holdFatalSignals();
void releaseFatalSignals();
// The secondary shell running now (0: none): a fatal signal is passed on to it.
void setRunningChild(pid_t child);
// In a freshly forked secondary shell: none of the caller's files or children are its own, and
// it dies with its parent.
void adoptAsChild(pid_t parent);

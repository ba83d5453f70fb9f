// Host files kept open after DOS closed them, so that opening the same file for reading again
// (a batch file is opened and closed around every line) costs no host open and close. A parked
// file is handed out again only when a fresh open would give the very same file: the path
// still resolves through the same unchanged directory listings and the file's status change
// time is unchanged and old enough to be trusted. (openedFileStamp of handles.h is served here
// too, from the same record of where an open file came from.)
#pragma once

#include <cstdint>

#include "kernel/files/host_paths.h"

namespace kernel {

// After system file `index` was opened for reading from `where`: remember where it came from,
// so that its host file may be parked when it is closed. `reused`: its host file is the one
// takeParkedFile has just handed out (whose checked status carries over).
void noteReadOrigin(int index, const Located& where, bool reused);
// The last reference of system file `index` went: true when its host file was parked (the
// caller must then not close it), false when the caller closes it. Only files noted by
// noteReadOrigin whose status change time was already settled when they were opened park.
bool parkClosedFile(int index, int fd);
// A parked host file for `where` (to be opened for reading), now owned by the caller, or -1.
// Its offset is wherever the last reader left it. Parked files of that path that no longer
// match are closed.
int takeParkedFile(const Located& where);
// Closes the parked files of one directory (after the kernel changed it), or all of them.
void dropParkedFiles(uint8_t drive, const std::string& directoryHost);
void dropAllParkedFiles();
// Boot: closes every parked file and forgets every origin.
void resetParkedFiles();

}  // namespace kernel

// Watching host folders for changes, so that a cached listing or a parked file can be known
// unchanged without asking the host each time: inotify reports every change in a watched folder
// (to its entries, or to the folder itself) with a signal, which moves one count on.
#pragma once

#include <cstdint>

namespace kernel {

// Starts watching the folder open as `directoryFd`: its watch (>= 0), or -1 when it cannot be
// watched (then its state must be asked of the host every time). Take hostEventCount() before
// the call and before reading the folder, so that no change can fall between. Watches are
// given only once the process has run for a while: ending a process that watches waits for
// the host to let go of the watches (milliseconds), more than a short run saves by them.
int watchFolder(int directoryFd);
// Ends one use of a watch from watchFolder (the same folder may be watched for several uses).
void unwatchFolder(int watch);
// Changes reported in watched folders so far. A host state read while this count stood at N
// (read before the state was) still holds while the count is N, the watch stands, and the
// kernel made no change of its own (hostChangeCount).
uint64_t hostEventCount();
// False in a forked copy of the process, whose changes are reported to the original only:
// no watch can be relied on there.
bool watchesReliable();

}  // namespace kernel

// kelvash: parses the host options into a machine configuration, boots the DOS machine and
// runs the shell in it. Started as the leftover watcher (by the shell itself), it is that.
#include <sys/stat.h>

#include <cstring>

#include "host/host_options.h"
#include "shell/leftover_watch.h"

namespace {

// The shell starts the watcher under its name, with a socket as standard input.
bool startedAsWatcher(int argc, char** argv) {
    struct stat input;
    return argc == 1 && std::strcmp(argv[0], LEFTOVER_WATCH_NAME) == 0 && fstat(0, &input) == 0 &&
           S_ISSOCK(input.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
    if (startedAsWatcher(argc, argv)) return runLeftoverWatch();
    offerWatcherProgram();
    return runHost(argc, argv);
}

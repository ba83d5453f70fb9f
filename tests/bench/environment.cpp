// Figures for the environment library: lookups and edits in a well-filled environment, each
// with its memory-chain checks, and one chain check alone.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "dos/dos_memory.h"
#include "dos/environment.h"
#include "dos/heap.h"
#include "dos/library_state.h"
#include "dos/stream.h"
#include "kernel/machine.h"

namespace {

template <typename Work>
void measure(const char* name, int rounds, Work work) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) work(i);
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    std::printf("%-40s %10.2f us per call (%d calls)\n", name, spent.count() / rounds, rounds);
}

}  // namespace

int main() {
    int empty = open("/dev/null", O_RDONLY);
    dup2(empty, 0);
    char folder[] = "/tmp/kelvash-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    kernel::MachineConfig config;
    config.drives.push_back({'C', folder, false});
    config.freezeClock = true;
    if (const char* failure = kernel::bootMachine(config)) {
        std::fprintf(stderr, "boot: %s\n", failure);
        return 1;
    }
    initialiseStandardStreams();
    dosLibrary.shellInitialising = false;
    dosLibrary.environmentPolicy |= ENV_STARTUP_POLICY;
    envSetSize(0, 8192);

    // About 60 variables of typical length, as a build environment might hold.
    char name[16], value[64];
    for (int i = 0; i < 60; ++i) {
        std::snprintf(name, sizeof name, "VARIABLE%02d", i);
        std::snprintf(value, sizeof value, "C:\\TOOLS\\PACKAGE%02d\\BIN;C:\\LIB%02d", i, i);
        setEnvVariable(name, value);
    }
    measure("getEnvVariable (last of 60)", 20000, [](int) { getEnvVariable("variable59"); });
    measure("getEnvVariable (absent)", 20000, [](int) { getEnvVariable("NOSUCHNAME"); });
    measure("setEnvVariable (replace, same size)", 20000,
            [](int) { setEnvVariable("VARIABLE30", "C:\\TOOLS\\PACKAGE30\\BIN;C:\\LIB30"); });
    measure("setEnvVariable (add, then delete)", 10000, [](int) {
        setEnvVariable("TEMPORARY", "X");
        setEnvVariable("TEMPORARY", nullptr);
    });
    measure("checkMemoryChain", 20000, [](int) { checkMemoryChain(); });
    measure("checkHeap", 20000, [](int) { checkHeap(); });

    kernel::shutdownMachine();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}

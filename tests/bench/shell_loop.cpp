// The shell's start-up and its per-line cost: the wall time of `kelvash /C REM` beside
// `sh -c :` in the same run, and the time to expand and dispatch 100,000 REM lines natively.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "dos/environment.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "kernel/machine.h"
#include "shell/dispatch.h"
#include "shell/expand.h"

extern char** environ;

namespace {

constexpr int STARTS = 40;
constexpr int LINES = 100000;

using Clock = std::chrono::steady_clock;

// Mean wall time in milliseconds of running argv to its end, output to /dev/null.
double meanRunMilliseconds(const char* const* argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = Clock::now();
    for (int i = 0; i < STARTS; ++i) {
        pid_t pid;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv),
                        environ) != 0) {
            std::perror(argv[0]);
            return -1;
        }
        int status;
        waitpid(pid, &status, 0);
    }
    auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return elapsed / STARTS;
}

void benchStartup() {
    const char* shell[] = {KELVASH_BINARY_DIR "/kelvash", "/C", "REM", nullptr};
    const char* sh[] = {"/bin/sh", "-c", ":", nullptr};
    double kelvash = meanRunMilliseconds(shell);
    double reference = meanRunMilliseconds(sh);
    std::printf("start-up: kelvash /C REM %.2f ms, sh -c : %.2f ms, ratio %.2f (goal <= 2)\n",
                kelvash, reference, reference > 0 ? kelvash / reference : 0.0);
}

void benchLines() {
    std::filesystem::path root = std::filesystem::temp_directory_path() / "kelvash-bench-loop";
    std::filesystem::create_directories(root);
    kernel::MachineConfig config;
    config.drives.push_back({'C', root.string(), false});
    config.freezeClock = true;
    config.executablePath = KELVASH_BINARY_DIR "/kelvash";
    if (const char* failure = kernel::bootMachine(config)) {
        std::fprintf(stderr, "boot: %s\n", failure);
        return;
    }
    heapReset(DEFAULT_HEAP_CAPACITY);
    initialiseStandardStreams();
    setEnvVariable("NAME", "value");

    const char* text = "REM line %NAME% with %PATH% and 100%% of %1 here";
    char source[LINE_BUFFER_SIZE];
    char expanded[EXPANSION_BUFFER_SIZE];
    auto start = Clock::now();
    for (int i = 0; i < LINES; ++i) {
        std::strcpy(source, text);
        expandVariables(source, expanded);
        dispatchCommand(expanded);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("lines: %d expanded and dispatched in %.3f s (%.2f us per line)\n", LINES,
                seconds, seconds * 1e6 / LINES);
    kernel::shutdownMachine();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

}  // namespace

int main() {
    benchStartup();
    benchLines();
    return 0;
}

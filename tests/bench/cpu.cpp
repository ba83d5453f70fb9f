// CPU benchmarks: instructions per second of a loop program in the engine beside the same
// loop run natively, and tiny programs started and ended per second beside fork/exec of
// /bin/true. Prints figures; the goals are 100 million instructions and 5,000 starts a second.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "kernel/machine.h"
#include "kernel/memory/arena.h"
#include "kernel/process/exec.h"
#include "kernel/process/process.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

uint16_t execWithTail(uint16_t scratch, const char* program, const char* arguments) {
    uint8_t* tail = hostAddress(scratch, 0);
    size_t length = std::strlen(arguments);
    tail[0] = uint8_t(length);
    std::memcpy(tail + 1, arguments, length);
    tail[1 + length] = '\r';
    ExecParameters parameters;
    parameters.commandTail = {scratch, 0};
    return execProgram(program, parameters);
}

// The loop BENCH.COM runs: per outer round 65536 rounds of add, inc, dec, jnz.
uint32_t nativeLoop(uint32_t outer) {
    volatile uint16_t ax = 0, bx = 0;
    for (uint32_t dx = outer; dx; --dx) {
        uint16_t a = ax, b = bx;
        for (uint32_t cx = 0x10000; cx; --cx) {
            a = uint16_t(a + b);
            ++b;
            asm volatile("" : "+r"(a), "+r"(b));
        }
        ax = a;
        bx = b;
    }
    return ax;
}

}  // namespace

int main() {
    char pattern[] = "/tmp/kelvash-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    for (const char* name : {"BENCH.COM", "TINY.COM"})
        fs::copy_file(std::string(KELVASH_BINARY_DIR "/programs/") + name, root + "/" + name);
    MachineConfig config;
    config.drives = {{'C', root, false}};
    config.executablePath = "/proc/self/exe";
    if (const char* reason = bootMachine(config)) {
        std::fprintf(stderr, "boot failed: %s\n", reason);
        return 1;
    }
    uint16_t scratch = 0, largest = 0;
    allocateMemory(16, scratch, largest);

    const uint32_t outer = 3000;
    const double instructions = double(outer) * 65536.0 * 4.0;
    auto start = std::chrono::steady_clock::now();
    uint16_t error = execWithTail(scratch, "BENCH.COM", " 3000");
    double cpuTime = seconds(start);
    start = std::chrono::steady_clock::now();
    nativeLoop(outer);
    double nativeTime = seconds(start);
    std::printf("loop: %.0f million instructions per second in the CPU (%.2f s, exec %u); "
                "native loop %.0f million per second\n",
                instructions / cpuTime / 1e6, cpuTime, error, instructions / nativeTime / 1e6);

    const int starts = 20000;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < starts; ++i) execWithTail(scratch, "TINY.COM", "");
    double startTime = seconds(start);
    const int forks = 1000;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < forks; ++i) {
        pid_t child = fork();
        if (child == 0) {
            execl("/bin/true", "true", nullptr);
            _exit(127);
        }
        int status;
        waitpid(child, &status, 0);
    }
    double forkTime = seconds(start);
    std::printf("start: %.0f tiny programs started and ended per second; "
                "fork/exec of /bin/true %.0f per second\n",
                starts / startTime, forks / forkTime);
    shutdownMachine();
    fs::remove_all(root);
    return 0;
}

// Machine benchmarks: the INT 21h round trip (a program asking the time a million times) and
// the timer interrupt's rate (a program counting its INT 1Ch calls over 55 BIOS ticks, timed
// against the host clock). Prints figures; the goals are a round trip well under 0.27 µs and
// 18.2 calls a second.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_tools.h"
#include "kernel/machine.h"
#include "kernel/memory/arena.h"
#include "kernel/process/exec.h"
#include "kernel/process/process.h"

using namespace kernel;
namespace fs = std::filesystem;

int main() {
    char pattern[] = "/tmp/kelvash-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    for (const char* name : {"CLKLOOP.COM", "TICKS.COM"})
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

    const int thousands = 2000;
    double before = hostDispatchNanoseconds();
    auto start = std::chrono::steady_clock::now();
    uint16_t error = execWithTail(scratch, "CLKLOOP.COM", " 2000");
    double loopTime = seconds(start);
    std::printf("INT 21h 2Ch round trip: %.3f µs (%d thousand calls in %.2f s, exec %u); "
                "host dispatch loop %.1f / %.1f ns a step before / after\n",
                loopTime / (thousands * 1000.0) * 1e6, thousands, loopTime, error, before,
                hostDispatchNanoseconds());

    // TICKS.COM prints how many INT 1Ch calls came while 40h:6Ch moved on by 37 ticks.
    std::printf("timer: INT 1Ch calls in 37 BIOS ticks (37 at 18.2 a second): ");
    std::fflush(stdout);
    start = std::chrono::steady_clock::now();
    error = execWithTail(scratch, "TICKS.COM", " count");
    double tickTime = seconds(start);
    std::printf("timer: TICKS.COM ran %.2f s of host time (exec %u); 37 ticks take %.2f s\n",
                tickTime, error, 37 / 18.2065);
    shutdownMachine();
    fs::remove_all(root);
    return 0;
}

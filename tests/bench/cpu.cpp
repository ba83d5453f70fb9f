// CPU benchmarks: instructions per second of a loop program in the engine beside the same
// loop run natively, the workloads of CPUBENCH.COM (each against the register-only loop of the
// same run), the peak size of a shell whose program patches its code 3 million times, and tiny
// programs started and ended per second beside fork/exec of /bin/true. Prints figures only.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

namespace {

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

// Instructions of one sieve round of CPUBENCH.COM, counted as its loops run.
double sieveRound() {
    constexpr int size = 60000;
    static bool flag[size];
    for (bool& f : flag) f = true;
    double marks = 0, primes = 0;
    for (int p = 2; p < 245; ++p) {
        if (!flag[p]) continue;
        ++primes;
        for (int j = p * p; j < size; j += p, ++marks) flag[j] = false;
    }
    return 30000.0 * 4 + 243 * 5 + primes * 3 + marks * 4;
}

struct Workload {
    const char* name;
    char letter;
    unsigned rounds;
    double instructionsPerRound;
    double bytesPerRound;   // moved by string instructions, 0: not a string workload
};

// The CPUBENCH.COM workloads; "a" comes first, the others are measured against it.
const Workload workloads[] = {
    {"register-only loop", 'a', 3000, 65536.0 * 4, 0},
    {"CRC-32 with a table", 'b', 600, 65536.0 * 9, 0},
    {"sieve over 60 KB", 'c', 2000, 0, 0},
    {"far call + RMW + INT 21h/1000", 'd', 20000, 1000.0 * 5 + 5, 0},
    {"add to a variable in another segment", 'e', 1000, 65536.0 * 3, 0},
    {"add to a variable next to the code", 'f', 1000, 65536.0 * 3, 0},
    {"string mix MOVS/STOS/CMPS/SCAS", 'g', 400, 65536.0 * 8, 0},
    // Runs well past a program's first 100 ms, when the timer watch slows every block.
    {"16-byte REP MOVSB", 'h', 20000, 1000.0 * 21, 1000.0 * 16},
    {"REP STOSB of 32 KB", 'i', 30000, 32768.0 + 4, 32768.0},
    {"self-modifying code (patch, then run)", 'j', 2000, 1000.0 * 10, 0},
    {"INT 21h 2Ch round trip", 'k', 60000, 4, 0},
};

void runWorkloads(uint16_t scratch) {
    double registerRate = 0;
    for (const Workload& workload : workloads) {
        char tail[32];
        std::snprintf(tail, sizeof tail, " %c %u", workload.letter, workload.rounds);
        double perRound = workload.letter == 'c' ? sieveRound() : workload.instructionsPerRound;
        auto start = std::chrono::steady_clock::now();
        uint16_t error = execWithTail(scratch, "CPUBENCH.COM", tail);
        double time = seconds(start);
        uint16_t code = lastExitCode() & 0xFF;
        double rate = perRound * workload.rounds / time;
        if (workload.letter == 'a') registerRate = rate;
        std::printf("%-40s %8.1f M instr/s  %5.2f of the register loop", workload.name, rate / 1e6,
                    rate / registerRate);
        if (workload.bytesPerRound > 0)
            std::printf("  %7.0f M bytes/s", workload.bytesPerRound * workload.rounds / time / 1e6);
        if (workload.letter == 'j')
            std::printf("  %.2f us per patch", time / (workload.rounds * 1000.0) * 1e6);
        if (workload.letter == 'k')
            std::printf("  %.3f us per call (host dispatch loop %.1f ns a step)",
                        time / workload.rounds * 1e6, hostDispatchNanoseconds());
        if (error || code) std::printf("  (exec %u, exit code %u: WRONG)", error, code);
        std::printf("\n");
    }
}

// The shell run as a child on a program that patches its code 3 million times: its result and
// its peak resident size, which a bounded code buffer keeps flat.
void runPatchLoop(const std::string& root) {
    std::string kelvash = KELVASH_BINARY_DIR "/kelvash";
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        if (chdir(root.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(kelvash.c_str(), "kelvash", "--exit-errorlevel", "/C CPUBENCH j 3000", nullptr);
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    wait4(child, &status, 0, &usage);
    double time = seconds(start);
    bool right = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::printf("3 million code patches in a shell: %s, %.2f s, peak resident size %.1f MB\n",
                right ? "right result" : "WRONG result", time, usage.ru_maxrss / 1024.0);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/kelvash-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    for (const char* name : {"BENCH.COM", "TINY.COM", "CPUBENCH.COM"})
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

    runWorkloads(scratch);
    runPatchLoop(root);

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

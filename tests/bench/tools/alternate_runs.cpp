// Times two commands run for run in alternation (A, B, A, B ...) so that both see the same load,
// and prints one line: the label, both medians, the ratio A/B and both peak resident sizes.
// Usage: alternate_runs ROUNDS LABEL COMMAND... --vs REFERENCE...
// Each command runs with standard input and output on /dev/null, in the current folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double seconds = 0;
    long peakKilobytes = 0;
    bool succeeded = false;
};

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

Run runOnce(std::vector<char*>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Run run;
    double start = now();
    pid_t child;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.seconds = now() - start;
    run.peakKilobytes = usage.ru_maxrss;
    run.succeeded = WIFEXITED(status);
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printTime(double seconds) {
    if (seconds < 1) std::printf("%8.3f ms", seconds * 1000);
    else std::printf("%8.3f s ", seconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: alternate_runs ROUNDS LABEL COMMAND... --vs REFERENCE...\n");
        return 2;
    }
    int rounds = std::atoi(argv[1]);
    const char* label = argv[2];
    std::vector<char*> commands[2];
    int side = 0;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--vs") == 0) {
            side = 1;
            continue;
        }
        commands[side].push_back(argv[i]);
    }
    if (rounds < 1 || commands[0].empty() || commands[1].empty()) {
        std::fprintf(stderr, "alternate_runs: need ROUNDS >= 1 and two commands\n");
        return 2;
    }
    commands[0].push_back(nullptr);
    commands[1].push_back(nullptr);
    runOnce(commands[0]);   // one untimed run each: the page cache and the files settle
    runOnce(commands[1]);
    std::vector<double> times[2];
    long peak[2] = {0, 0};
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            Run run = runOnce(commands[which]);
            if (!run.succeeded) {
                std::fprintf(stderr, "alternate_runs: %s did not run\n", commands[which][0]);
                return 1;
            }
            times[which].push_back(run.seconds);
            peak[which] = std::max(peak[which], run.peakKilobytes);
        }
    }
    double a = median(times[0]), b = median(times[1]);
    std::printf("%-44s", label);
    printTime(a);
    std::printf("  vs ");
    printTime(b);
    std::printf("  ratio %5.2f   peak %6.1f / %6.1f MB\n", b > 0 ? a / b : 0.0,
                double(peak[0]) / 1024, double(peak[1]) / 1024);
    return 0;
}

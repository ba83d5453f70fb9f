// Batch lines per second: a generated batch file of about 100,000 lines mixing SET, IF, GOTO
// loops, FOR and ECHO to NUL, run by the built shell, beside the same work as a dash script
// in the same run. Prints both figures and their ratio, by wall time and by the CPU time the
// child used (steadier on a busy machine).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int BLOCKS = 19000;          // straight-line blocks of five lines
constexpr int BLOCK_LINES = 5;
constexpr int BLOCK_EXECUTED = 7;      // the FOR line gives two more lines
// Three nested GOTO loops of ten: 3 lines per inner turn, 4 per middle, 3 per outer, 3 first.
constexpr int LOOP_EXECUTED = 3 * 1000 + 4 * 100 + 3 * 10 + 3;

// Nested counting loops written with string counters, since batch files cannot count, and
// the blocks after them.
void writeBatchFile(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    const char* loops[] = {
        "@ECHO OFF",
        "SET B=b",
        "SET K=",
        ":OUTER",
        "SET J=",
        ":MIDDLE",
        "SET I=",
        ":INNER",
        "SET I=%I%x",
        "ECHO %I%%J%%K% > NUL",
        "IF NOT \"%I%\"==\"xxxxxxxxxx\" GOTO INNER",
        "IF \"%I%\"==\"never\" ECHO never",
        "SET J=%J%x",
        "IF NOT \"%J%\"==\"xxxxxxxxxx\" GOTO MIDDLE",
        "SET K=%K%x",
        "IF NOT \"%K%\"==\"xxxxxxxxxx\" GOTO OUTER",
    };
    for (const char* line : loops) out << line << "\r\n";
    for (int i = 0; i < BLOCKS; ++i) {
        out << "SET A=v%B%\r\n"
               "IF \"%A%\"==\"v\" ECHO never\r\n"
               "IF NOT \"%A%\"==\"w\" ECHO line %A% > NUL\r\n"
               "FOR %%F IN (a b) DO SET B=%%F\r\n"
               "ECHO %A% %B% > NUL\r\n";
    }
}

void writeDashScript(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "B=b\n"
           "K=\n"
           "while :; do\n"
           "  J=\n"
           "  while :; do\n"
           "    I=\n"
           "    while :; do\n"
           "      I=\"${I}x\"\n"
           "      echo \"$I$J$K\" > /dev/null\n"
           "      if [ \"$I\" = xxxxxxxxxx ]; then break; fi\n"
           "    done\n"
           "    if [ \"$I\" = never ]; then echo never; fi\n"
           "    J=\"${J}x\"\n"
           "    if [ \"$J\" = xxxxxxxxxx ]; then break; fi\n"
           "  done\n"
           "  K=\"${K}x\"\n"
           "  if [ \"$K\" = xxxxxxxxxx ]; then break; fi\n"
           "done\n";
    for (int i = 0; i < BLOCKS; ++i) {
        out << "A=\"v$B\"\n"
               "if [ \"$A\" = v ]; then echo never; fi\n"
               "if [ \"$A\" != w ]; then echo line $A > /dev/null; fi\n"
               "for F in a b; do B=$F; done\n"
               "echo $A $B > /dev/null\n";
    }
}

struct Timing {
    double wall = -1;   // seconds; negative when it could not run or failed
    double cpu = -1;    // user and system time of the child
};

// The program's times, its output thrown away.
Timing timeRun(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return {};
    int status = 0;
    struct rusage usage = {};
    wait4(child, &status, 0, &usage);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    auto toSeconds = [](const struct timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return {seconds, toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime)};
}

}  // namespace

int main() {
    char pattern[] = "/tmp/kelvash-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    std::filesystem::path root = pattern;
    writeBatchFile(root / "bench.bat");
    writeDashScript(root / "bench.sh");

    const long fileLines = 16 + static_cast<long>(BLOCKS) * BLOCK_LINES;
    const long executed = LOOP_EXECUTED + static_cast<long>(BLOCKS) * BLOCK_EXECUTED;
    std::string shell = std::string(KELVASH_BINARY_DIR) + "/kelvash";
    Timing kelvash = timeRun({shell, "--drive=C:" + root.string(), "/C", "BENCH.BAT"});
    Timing dash = timeRun({"/usr/bin/dash", (root / "bench.sh").string()});

    std::printf("batch file: %ld lines, %ld lines executed\n", fileLines, executed);
    if (kelvash.wall > 0)
        std::printf("kelvash: %.3f s (CPU %.3f s), %.0f lines/s\n", kelvash.wall, kelvash.cpu,
                    executed / kelvash.wall);
    else
        std::printf("kelvash: did not run (%s)\n", shell.c_str());
    if (dash.wall > 0)
        std::printf("dash:    %.3f s (CPU %.3f s), %.0f lines/s\n", dash.wall, dash.cpu,
                    executed / dash.wall);
    else
        std::printf("dash:    did not run\n");
    if (kelvash.wall > 0 && dash.wall > 0)
        std::printf("kelvash / dash time: %.2f, CPU time: %.2f (goal: at most 2)\n",
                    kelvash.wall / dash.wall, kelvash.cpu / dash.cpu);
    std::filesystem::remove_all(root);
    return 0;
}

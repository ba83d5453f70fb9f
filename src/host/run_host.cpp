// The program's life: host options, the machine's boot, the shell, the exit code.
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>

#include "base/host_memory.h"
#include "host/host_options.h"
#include "kernel/console/terminal.h"
#include "kernel/cpu/cpu.h"
#include "kernel/machine.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/extended_memory.h"
#include "messages/resources.h"
#include "programs/filters.h"
#include "programs/program_texts.h"
#include "shell/host_exit.h"
#include "shell/shell_state.h"
#include "shell/startup.h"

namespace {

constexpr const char* USAGE =
    "usage: kelvash [HOST OPTIONS] [SHELL COMMAND LINE]\n"
    "host options (before the shell's command line):\n"
    "  --drive=L:PATH       mount host folder PATH as drive L (PATH:ro read-only)\n"
    "  --drive=L:           drive L with no disk in it\n"
    "  --set=NAME=VALUE     add a variable to the initial DOS environment\n"
    "  --clock=YYYY-MM-DD[THH:MM[:SS]]  start the DOS clock there\n"
    "  --freeze-clock       keep the DOS clock from advancing\n"
    "  --country=N          country code of the country data (default 1)\n"
    "  --codepage=N         code page 437 or 850 (default 437)\n"
    "  --printer=FILE       append what is printed on PRN to FILE\n"
    "  --memory=MB          memory above 1 MB, 1 to 1024 (default 16)\n"
    "  --no-dpmi            no built-in DPMI host (programs bring their own)\n"
    "  --output=utf8|raw    what host output that is not a terminal gets: UTF-8, or the\n"
    "                       code page's bytes as DOS wrote them (raw, the default)\n"
    "  --exit-errorlevel    exit with the ERRORLEVEL of the last program\n"
    "  --help, --version\n"
    "C: is the current folder unless --drive=C:... says otherwise.\n"
    "The command line and --set values are UTF-8, turned into the code page.\n"
    "exit codes: the shell's (0), or with --exit-errorlevel the last ERRORLEVEL, except:\n"
    "  2 a bad host option or a command line the shell refused\n"
    "  124 the DOS memory chain or the shell's heap was damaged\n"
    "  125 host memory ran out\n"
    "  127 a program or batch file that was not found\n"
    "  130 a batch file or program ended by Ctrl-C or Ctrl-Break\n";

// Before any other start-up work (static constructors included): a SIGINT while the program
// starts and the machine boots is counted and acted on once the shell looks, rather than lost
// (a job started in the background inherits SIGINT ignored). The host memory reserve is there
// as early, for the allocations of the start-up.
[[gnu::constructor(101)]] void catchSignalsFirst() {
    reserveHostMemory();
    kernel::installConsoleSignalHandlers();
}

}  // namespace

int runHost(int argc, char** argv) {
    // The system's CPU engine asks for huge pages for its code buffer (ours no longer does),
    // and its first translation would then clear 2 MB at once: more than a short program's
    // whole run costs. Small pages come as the code grows.
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    HostOptions options;
    std::string error = parseHostOptions(argc, argv, options);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), options.showUsage ? USAGE : "");
        return 2;
    }
    if (options.showHelp) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("kelvash %s (CPU engine %s)\n", KELVASH_VERSION, kernel::cpuEngineVersion());
        return 0;
    }
    // The machine is cut to the room there is (configureExtendedMemory): quietly for the
    // default, with a word for a size the user asked for.
    uint32_t room = kernel::extendedMegabytesMapped();
    if (options.config.extendedMegabytes > room &&
        options.config.extendedMegabytes != kernel::DEFAULT_EXTENDED_MEGABYTES)
        std::fprintf(stderr, "kelvash: --memory: only %u MB can be had under this process's "
                             "address-space limit\n", unsigned(room));
    options.config.installSystemPrograms = kernel::initialiseFilters;
    kernel::setProgramTextSource(readProgramText);
    if (const char* reason = kernel::bootMachine(options.config)) {
        std::fprintf(stderr, "kelvash: %s\n", reason);
        return 2;
    }
    // The shell may end through exit() (its exit handlers run then), so the terminal and the
    // output are put right from an exit handler too.
    std::atexit([] { kernel::shutdownMachine(); });
    int status = shellMain();
    kernel::shutdownMachine();
    if (int failure = hostFailure()) return failure;
    if (options.exitWithErrorLevel) return shell.errorLevel & 0xFF;
    return status;
}

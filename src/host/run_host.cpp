// The program's life: host options, the machine's boot, the shell, the exit code.
#include <cstdio>
#include <cstdlib>

#include "host/host_options.h"
#include "kernel/machine.h"
#include "messages/resources.h"
#include "programs/filters.h"
#include "programs/program_texts.h"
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
    "  --exit-errorlevel    exit with the ERRORLEVEL of the last program\n"
    "  --help, --version\n"
    "C: is the current folder unless --drive=C:... says otherwise.\n";

}  // namespace

int runHost(int argc, char** argv) {
    HostOptions options;
    std::string error = parseHostOptions(argc, argv, options);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), USAGE);
        return 2;
    }
    if (options.showHelp) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("kelvash %s\n", KELVASH_VERSION);
        return 0;
    }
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
    if (options.exitWithErrorLevel) return shell.errorLevel & 0xFF;
    return status;
}

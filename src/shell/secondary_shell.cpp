// Secondary shells: EXEC of the shell's own file runs the shell again in a forked copy of this
// process, on the new PSP. The copy starts from fresh shell state; at its end it sends back
// what DOS keeps globally (drive, directories, clock, flags, code page) and what the console
// holds of the shared host input and screen, which the caller applies, and its exit code
// becomes the child's.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "base/host_io.h"
#include "batch/batch.h"
#include "context/context.h"
#include "dos/country_info.h"
#include "dos/dos_call.h"
#include "dos/dos_memory.h"
#include "dos/environment.h"
#include "dos/library_state.h"
#include "dos/stream.h"
#include "dos/swap_mode.h"
#include "kernel/clock/clock.h"
#include "kernel/console/console.h"
#include "kernel/process/exec.h"
#include "shell/host_exit.h"
#include "shell/shell_state.h"
#include "shell/startup.h"

namespace {

constexpr int DRIVE_COUNT = 26;
constexpr int DIRECTORY_SIZE = 68;

// What the secondary shell hands back: the machine state DOS keeps outside any process.
struct GlobalDosState {
    uint8_t currentDrive;
    uint8_t breakChecking;
    uint16_t codePage;
    kernel::ClockState clock;
    uint8_t driveValid[DRIVE_COUNT];
    char directories[DRIVE_COUNT][DIRECTORY_SIZE];   // without drive and leading '\'
    // The host input is shared: keys the copy took (or read ahead) must not come again.
    kernel::KeyboardState keyboard;
    uint8_t cursorRow;
    uint8_t cursorColumn;
};


GlobalDosState captureState() {
    GlobalDosState state{};
    state.currentDrive = dosCurrentDrive();
    state.breakChecking = dosBreakChecking();
    uint16_t system = 0;
    if (dosGetCodePage(state.codePage, system) != 0) state.codePage = 0;
    state.clock = kernel::clockState();
    state.keyboard = kernel::keyboardState();
    kernel::getCursorPosition(state.cursorRow, state.cursorColumn);
    for (int drive = 0; drive < DRIVE_COUNT; ++drive) {
        if (!dosDriveValid(uint8_t(drive))) continue;
        if (dosGetCurrentDirectory(uint8_t(drive + 1), state.directories[drive]) == 0)
            state.driveValid[drive] = 1;
    }
    return state;
}

void applyState(const GlobalDosState& state) {
    for (int drive = 0; drive < DRIVE_COUNT; ++drive) {
        if (!state.driveValid[drive]) continue;
        // Only what the child changed: touching a drive without a disk would raise a
        // critical error here.
        char current[DIRECTORY_SIZE];
        if (dosGetCurrentDirectory(uint8_t(drive + 1), current) == 0 &&
            std::strcmp(current, state.directories[drive]) == 0)
            continue;
        char path[DIRECTORY_SIZE + 4];
        std::snprintf(path, sizeof path, "%c:\\%s", 'A' + drive, state.directories[drive]);
        dosChangeDirectory(path);
    }
    dosSelectDrive(state.currentDrive);
    dosSetBreakChecking(state.breakChecking != 0);
    kernel::setClockState(state.clock);
    kernel::setKeyboardState(state.keyboard);
    kernel::setCursorPosition(state.cursorRow, state.cursorColumn);
    uint16_t active = 0, system = 0;
    if (state.codePage != 0 && dosGetCodePage(active, system) == 0 && active != state.codePage) {
        dosSetCodePage(state.codePage);
        forgetCountryInfo();
    }
}

[[noreturn]] void endSecondaryShell(int exitCode) {
    streamFlush(standardOutput);
    streamFlush(standardError);
    std::fflush(nullptr);
    GlobalDosState state = captureState();
    // The screen follows the state: its cells are DOS memory the caller must see.
    std::unique_ptr<uint8_t[]> screen(new uint8_t[kernel::screenStateSize()]);
    kernel::saveScreenState(screen.get());
    if (hostWriteAll(shell.secondaryReportPipe, &state, sizeof state).error == 0)
        hostWriteAll(shell.secondaryReportPipe, screen.get(), kernel::screenStateSize());
    close(shell.secondaryReportPipe);
    _exit(exitCode);
}

// The copy starts from fresh shell state on its own PSP; only what ProcessResources holds is
// kept, since the copied arena and kernel already have it.
void startAfresh(uint16_t psp, int reportPipe) {
    setOwnPsp(psp);
    dosLibrary.shellInitialising = true;
    // The caller's context block is parked on the heap for this EXEC; this copy of the
    // process drops it so that start-up makes the child's own, in the memory DOS would give.
    if (contextParked()) {
        restoreContext();
        releaseDosBlock(shell.context.segment);
    }
    // The caller's batch files, paths and context are not this shell's: the strings they
    // point at stay on the copied heap unused.
    resetShell();
    shell.secondaryReportPipe = reportPipe;
    initialiseStandardStreams();
    dosLibrary.shellEndHandler = endSecondaryShell;
}

uint8_t runSecondaryShell(uint16_t psp) {
    streamFlush(standardOutput);
    streamFlush(standardError);
    std::fflush(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return 8;
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return 8;
    }
    if (child == 0) {
        close(fds[0]);
        startAfresh(psp, fds[1]);
        endSecondaryShell(shellMain());
    }
    close(fds[1]);
    // A Ctrl-C on the terminal reaches both processes; it is the child's to handle.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &previous);
    GlobalDosState state{};
    std::unique_ptr<uint8_t[]> screen(new uint8_t[kernel::screenStateSize()]);
    bool gotState = hostReadAll(fds[0], &state, sizeof state).done == sizeof state;
    bool gotScreen = gotState && hostReadAll(fds[0], screen.get(), kernel::screenStateSize()).done ==
                                     kernel::screenStateSize();
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    sigaction(SIGINT, &previous, nullptr);
    if (gotScreen) kernel::restoreScreenState(screen.get());
    if (gotState) applyState(state);
    // The caller's own buffered input may be stale after the child read the same handle.
    streamDiscardInput(standardInput);
    return WIFEXITED(status) ? uint8_t(WEXITSTATUS(status)) : 255;
}

}  // namespace

void registerSecondaryShell() { kernel::setSecondaryShellEntry(runSecondaryShell); }

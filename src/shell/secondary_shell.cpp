// Secondary shells: EXEC of the shell's own file runs the shell again in a forked copy of this
// process, on the new PSP. The copy starts from fresh shell state; at its end it sends back
// what DOS keeps globally (drives, directories, clock, flags, code page) and what the console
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
#include "kernel/console/console_output.h"
#include "kernel/files/drives.h"
#include "kernel/files/files.h"
#include "kernel/process/exec.h"
#include "shell/host_exit.h"
#include "shell/shell_state.h"
#include "shell/signal_cleanup.h"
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
    // SUBST drives ("C:\DIR", empty for none) and the volume labels the child may have set.
    char substitutes[DRIVE_COUNT][kernel::MAX_DOS_PATH];
    char labels[DRIVE_COUNT][12];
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
        kernel::substitutedPath(uint8_t(drive), state.substitutes[drive]);
        if (const kernel::Drive* d = kernel::driveAt(uint8_t(drive)))
            std::memcpy(state.labels[drive], d->label, sizeof state.labels[drive]);
        if (!dosDriveValid(uint8_t(drive))) continue;
        if (dosGetCurrentDirectory(uint8_t(drive + 1), state.directories[drive]) == 0)
            state.driveValid[drive] = 1;
    }
    return state;
}

// The child's SUBST drives and labels, before its directories (which may lie on them).
void applyDrives(const GlobalDosState& state) {
    for (uint8_t drive = 0; drive < DRIVE_COUNT; ++drive) {
        char mine[kernel::MAX_DOS_PATH] = {};
        kernel::substitutedPath(drive, mine);
        if (std::strcmp(mine, state.substitutes[drive]) != 0) {
            if (mine[0]) kernel::removeSubstitute(drive);
            if (state.substitutes[drive][0])
                kernel::substituteDrive(drive, state.substitutes[drive]);
        }
        const kernel::Drive* d = kernel::driveAt(drive);
        if (d && std::strncmp(d->label, state.labels[drive], sizeof d->label) != 0)
            kernel::setVolumeLabel(drive, state.labels[drive]);   // the child kept it already
    }
}

void applyState(const GlobalDosState& state) {
    applyDrives(state);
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
    kernel::flushConsoleOutput();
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

// SIGINT while the child runs. A Ctrl-C typed at the terminal reaches both processes and is
// the child's alone. One sent to this process only (kill) is passed on to the child, which
// reads the keys now; inside a batch file it counts here too, so the batch file stops after
// the child (at the prompt a pending break would eat the next key typed).
struct sigaction consoleInterrupt;
volatile pid_t interruptedChild = 0;
volatile sig_atomic_t batchRunsChild = 0;

void onInterruptDuringChild(int signalNumber, siginfo_t* info, void*) {
    if (info->si_code == SI_KERNEL) return;
    if (interruptedChild > 0) kill(interruptedChild, SIGINT);
    if (batchRunsChild && consoleInterrupt.sa_handler != SIG_IGN &&
        consoleInterrupt.sa_handler != SIG_DFL)
        consoleInterrupt.sa_handler(signalNumber);
}

uint8_t runSecondaryShell(uint16_t psp) {
    streamFlush(standardOutput);
    streamFlush(standardError);
    std::fflush(nullptr);
    kernel::flushConsoleOutput();   // or the copy would write it a second time
    int fds[2];
    if (pipe(fds) != 0) return 8;
    pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return 8;
    }
    if (child == 0) {
        adoptAsChild(parent);
        close(fds[0]);
        startAfresh(psp, fds[1]);
        endSecondaryShell(shellMain());
    }
    close(fds[1]);
    setRunningChild(child);   // a fatal signal here is passed on to it
    interruptedChild = child;
    batchRunsChild = shell.batch.chain != nullptr;
    struct sigaction passOn {};
    passOn.sa_sigaction = onInterruptDuringChild;
    passOn.sa_flags = SA_SIGINFO;
    sigemptyset(&passOn.sa_mask);
    sigaction(SIGINT, &passOn, &consoleInterrupt);
    GlobalDosState state{};
    std::unique_ptr<uint8_t[]> screen(new uint8_t[kernel::screenStateSize()]);
    bool gotState = hostReadAll(fds[0], &state, sizeof state).done == sizeof state;
    bool gotScreen = gotState && hostReadAll(fds[0], screen.get(), kernel::screenStateSize()).done ==
                                     kernel::screenStateSize();
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    setRunningChild(0);
    sigaction(SIGINT, &consoleInterrupt, nullptr);
    interruptedChild = 0;
    if (gotScreen) kernel::restoreScreenState(screen.get());
    if (gotState) applyState(state);
    // The caller's own buffered input may be stale after the child read the same handle.
    streamDiscardInput(standardInput);
    return WIFEXITED(status) ? uint8_t(WEXITSTATUS(status)) : 255;
}

}  // namespace

void registerSecondaryShell() { kernel::setSecondaryShellEntry(runSecondaryShell); }

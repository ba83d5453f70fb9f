// The shell's side of the lower layers' hooks: what the message catalogue, the keyed questions,
// the option scanner and the environment operations need of the shell, registered at start-up.
#include "dos/environment.h"
#include "input/line_editor.h"
#include "messages/messages.h"
#include "messages/shell_hooks.h"
#include "options/options.h"
#include "shell/break.h"
#include "shell/shell_state.h"
#include "shell/startup.h"

namespace {

void readLocationAnswer(char* buffer, size_t size) {
    // The editor echoes what is typed and ends the line at Enter; with echo off it shows no
    // prompt in front of the answer.
    uint16_t savedEcho = shell.echoOn;
    shell.echoOn = 0;
    readCommandLine(buffer, size);
    shell.echoOn = savedEcho;
}

void adoptShellFile(const char* path) {
    if (adoptShellPath(false, path) == 0 && setEnvVariable("COMSPEC", shell.shellPath) != 0)
        setEnvVariable("COMSPEC", nullptr);   // shellFileName falls back to the shell path
}

void noteBreakKey() { shell.breakCount = 1; }
bool breakEndsCommand() { return checkBreak(BREAK_COMMAND) != 0; }
const char* currentShellPath() { return shell.shellPath; }
uint16_t currentSwapExtensionOffset() { return shell.swapExtensionOffset; }
uint16_t runningCommandHelp() { return shell.currentHelpMessage; }

}  // namespace

void registerShellHooks() {
    MessageShellHooks hooks;
    hooks.readAnswer = readLocationAnswer;
    hooks.adoptShellFile = adoptShellFile;
    hooks.noteBreakKey = noteBreakKey;
    hooks.breakEndsCommand = breakEndsCommand;
    hooks.shellPath = currentShellPath;
    hooks.swapExtensionOffset = currentSwapExtensionOffset;
    setMessageShellHooks(hooks);
    setHelpMessageSource(runningCommandHelp);
    EnvironmentReports reports;
    reports.full = errorEnvironmentFull;
    reports.missing = errorNoEnvironment;
    setEnvironmentReports(reports);
}

// The shell's entry and exit: its own command line, its path and COMSPEC, the resident module,
// the start-up batch file or the /C and /K command, and the refusal of a permanent shell to end.
#pragma once

#include <cstdint>

// The program's entry after the machine has booted; returns the process exit code.
int shellMain();

// 0 to enter the interactive loop; else 1 no shell path, 4 no memory or no resident module,
// 7 option error (or /?) in a shell that may exit, or after /C or /K the value of
// shell.startupResult.
uint16_t startShell();

// Adopts path as the shell's file. 0 done; 4 bad text or no memory; else isValidShellFile's
// result. verbose prints the reason.
uint16_t adoptShellPath(bool verbose, const char* path);

// "\n" product name, version "\n" on standard output.
void printBanner();

// Warns forever that a permanent shell cannot end.
[[noreturn]] void refuseTermination();

// Version string the banner shows.
extern const char* const SHELL_VERSION;

// Abandons everything and continues at the restart point of shellMain, which ends the shell
// as after its last command (an installed command overran its buffers, the context is lost).
[[noreturn]] void abandonShell(int code);

// Registers the secondary shell with the kernel: EXEC of the shell's own file runs it.
void registerSecondaryShell();
// Registers the shell's hooks in the layers below it (messages, options, the environment).
void registerShellHooks();

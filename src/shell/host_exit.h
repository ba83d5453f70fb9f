// What the host's exit code reports beyond the shell's own: a command that could not run at all
// (a missing program, a refused command line, a Ctrl-Break stop). ERRORLEVEL never sees these.
#pragma once

constexpr int HOST_EXIT_REFUSED = 2;      // a command line the shell refused
constexpr int HOST_EXIT_NOT_FOUND = 127;  // no such program or batch file
constexpr int HOST_EXIT_BREAK = 130;      // a batch file or program ended by Ctrl-C or Ctrl-Break

// Keeps code as the host exit code; a later failure replaces an earlier one.
void noteHostFailure(int code);
// The code kept, or 0 when every command could run.
int hostFailure();
// A secondary shell starts with none (its failures are not the host's).
void clearHostFailure();

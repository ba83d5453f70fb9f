// Running what is not an internal command: a drive change, a batch file, or a .COM or .EXE
// program through DOS EXEC, whose exit code becomes shell.errorLevel.
#pragma once

#include <cstdint>

// name: the program as typed, quotes removed; arguments: the rest of the line with its
// leading delimiter. The status is for information only.
uint16_t runExternalCommand(const char* name, const char* arguments);

// Selects the drive of letter (either case); 1 after message 15 when DOS does not take it.
uint16_t changeDrive(char letter);

// The full path of the program file for name (COM, EXE, BAT along PATH), or nullptr; then
// memoryShort says whether memory ran out before the search could tell. The result stays
// valid until the next call.
const char* findProgram(const char* name, bool& memoryShort);

// Runs the program at path with the argument text. Text longer than COMMAND_TAIL_LIMIT goes
// as a long command line (tail length LONG_TAIL_LENGTH, the whole line in CMDLINE). Returns
// its exit code, or the DOS error code when EXEC failed (8 when CMDLINE does not fit).
uint16_t runProgram(const char* path, const char* arguments);

// The exit code of the last child (4Dh), or execResult when that is a nonzero EXEC error.
// A program ended by Ctrl-Break sets shell.breakCount, and its code 0 becomes 3.
uint16_t childExitCode(uint16_t execResult);

// Stores code in shell.errorLevel; FFFFh is reported on standard error instead.
void setErrorLevel(uint16_t code);

constexpr uint16_t COMMAND_TAIL_LIMIT = 125;
constexpr uint8_t LONG_TAIL_LENGTH = 127;
constexpr const char* LONG_COMMAND_LINE_VARIABLE = "CMDLINE";
constexpr int SWAP_EXIT_CODE = 123;

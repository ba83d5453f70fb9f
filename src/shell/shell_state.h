// The shell-wide state: flags every part of the shell reads between one command and the next.
// All of it is plain data; the command loop, start-up and the commands named beside each write it.
#pragma once

#include <cstdint>

extern uint16_t echoOn;              // batch lines are echoed before they run (1 at start)
extern uint16_t traceCount;          // nonzero: each command needs a Yes before it runs
extern uint16_t errorLevel;          // exit code of the last external program
extern uint16_t exitRequested;       // EXIT was given; never cleared
extern uint16_t mayExit;             // the shell may end (0 for a permanent shell)
extern uint16_t lineFromKeyboard;    // this turn's line was typed, not read from a batch file
extern uint16_t currentHelpMessage;  // help text of the internal command now running (0: none)
extern uint16_t breakCount;          // Ctrl-Break events not yet acted on
extern uint16_t abortAllBatches;     // All was answered to the terminate-batch question

// Start-up's options that later commands consult.
extern uint16_t swapDefault;         // /SWAP: hand programs to the kernel by default
extern uint16_t keepMessagesLoaded;  // /MSG: the catalogue stays loaded while programs run
extern uint16_t exclamationOption;   // /!: carried across a kernel hand-over only
extern uint16_t startupResult;       // 7 after /C: start-up ends the shell after the command

// The shell's own file (the value COMSPEC gets), an owned string, or null before it is known.
extern char* shellPath;
// Position of the .SWP extension's first letter in shellPath when the shell was started from
// its .SWP twin; 0 otherwise.
extern uint16_t swapExtensionOffset;
// Segment of the loaded resident module (0: none).
extern uint16_t residentModuleSegment;

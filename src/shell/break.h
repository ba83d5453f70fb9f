// Ctrl-Break: the INT 23h handler that only counts, and the poll that decides what a pending
// break means for the command or batch file that asks.
#pragma once

#include <cstdint>

#include "kernel/memory/address_space.h"

constexpr uint16_t BREAK_COMMAND = 0;      // a command's loop; asks only inside a batch file
constexpr uint16_t BREAK_BATCH_LINE = 1;   // the batch reader, before each line
constexpr uint16_t BREAK_BATCH_DONE = 2;   // the last batch context has been closed
constexpr uint16_t BREAK_FOR_STEP = 5;     // before each FOR iteration

// 1 when the caller should stop what it is doing, 0 to go on.
uint16_t checkBreak(uint16_t mode);

// INT 23h: adds one to shell.breakCount and answers carry clear, so DOS lets the shell go on.
void ctrlBreakHandler(kernel::Registers& registers);
// Points INT 23h at ctrlBreakHandler (start-up, and after each external program).
void installCtrlBreakHandler();

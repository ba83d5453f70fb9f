// Threads of the machine's own (the clock's ticker, the timer, the screen's ticks): detached,
// with every signal blocked so that SIGINT and friends reach the main thread, and a small stack
// so that a limit on the address space leaves room for them.
#pragma once

// Starts body(argument) on a new thread. False when the host refuses one (nothing started).
bool startBackgroundThread(void* (*body)(void*), void* argument);

// The host memory behind the shell's own records (every operator new of the program): a host
// allocation that fails never aborts the process. A reserve of address space is given back
// at the first failure so that the command in progress can finish; the shell then says so and
// takes a new reserve. With no reserve left the process ends cleanly, by the exhaustion hook.
#pragma once

// What the process exits with when host memory is gone for good.
constexpr int HOST_EXIT_NO_MEMORY = 125;

// Takes the reserve (at start-up; again after hostMemoryRanShort). False when it cannot be had.
bool reserveHostMemory();
// True once after a failed allocation used the reserve up; a new reserve is taken then.
bool hostMemoryRanShort();

// When an allocation fails with no reserve left, "Out of memory error." goes to standard
// error and the process exits with HOST_EXIT_NO_MEMORY; the hook runs first, to put right what
// the process must not leave behind (it must not allocate).
using HostMemoryExhaustedHook = void (*)();
void setHostMemoryExhaustedHook(HostMemoryExhaustedHook hook);

// Allocation-failure injection for the tests: with KELVASH_FAIL_ALLOCATION=N in the
// environment, the Nth allocation that may fail (a near-heap block, a DOS memory block) fails,
// once, so that every failure path can be reached in turn (scripts/alloc_sweep.sh).
#pragma once

// True when this allocation is the one to fail; it then notes the fact on standard error
// ("kelvash: allocation N failed (injected)"). Without the variable always false.
bool allocationFailureInjected();
// As the variable would: the nth allocation from now fails (0: none), for unit tests; and
// how many allocations were counted since.
void injectAllocationFailure(unsigned long n);
unsigned long allocationsCounted();
// Whether the variable is set (0 counts only), for checks that only the tests want made.
bool allocationFailureTesting();

// The same for host allocations (every operator new), counted apart: with
// KELVASH_FAIL_HOST_ALLOCATION=N the Nth fails once, with N+ it and every one after it
// ("kelvash: host allocation N failed (injected)" on standard error, for the first).
bool hostAllocationFailureInjected();
void injectHostAllocationFailure(unsigned long n, bool onward);

// The shell's near heap: a bounded heap of its own, so that the heap figure, the heap check and
// every "out of memory" path are real. All owned strings of the shell come from here.
#pragma once

#include <cstddef>
#include <string_view>

constexpr size_t DEFAULT_HEAP_CAPACITY = 48 * 1024;

// nullptr when the heap has no room (never aborts).
void* heapAllocate(size_t bytes);
void* heapAllocateZeroed(size_t bytes);
// nullptr and the old block untouched when it cannot grow.
void* heapResize(void* block, size_t bytes);
void heapFree(void* block);               // nullptr is allowed
char* heapDuplicate(std::string_view text);  // NUL-terminated copy, or nullptr

// 0 when the heap is sound; nonzero when its bookkeeping is damaged.
int heapVerify();
size_t heapFreeBytes();
size_t heapLargestFree();
size_t heapCapacity();
// Rebuilds an empty heap of `bytes` (tests shrink it to reach the out-of-memory paths).
// Everything allocated before is lost.
void heapReset(size_t bytes);

// Whether the next program is handed to the kernel. The kernel here offers no swapping, so the
// value (dosLibrary.swapMode) stays SWAP_UNAVAILABLE; the shell's execution code still reads and
// writes it.
#pragma once

#include <cstdint>

constexpr uint16_t SWAP_NONE = 0;
constexpr uint16_t SWAP_THIS_PROGRAM = 1;
constexpr uint16_t SWAP_UNAVAILABLE = 2;

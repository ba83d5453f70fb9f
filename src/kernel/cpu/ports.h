// The I/O ports a program reaches with IN and OUT: the timer and interrupt controller, the
// video status register; other ports read as zero and ignore writes. Kernel-internal.
#pragma once

#include <cstdint>

namespace kernel {

// `size` is 1, 2 or 4 bytes: a wider access takes the following ports, lowest byte first.
uint32_t portIn(uint16_t port, int size);
void portOut(uint16_t port, int size, uint32_t value);

}  // namespace kernel

// INT 2Fh, the multiplex interrupt, as the kernel answers it when no program has hooked it:
// nothing is installed, so every query (the installed-command exchange AE00h/AE01h among
// them) keeps AL = 0, "not claimed". A resident program that hooks the vector answers first.
#include "kernel/cpu/interrupts.h"

namespace kernel {

void int2f(Registers& registers) {
    switch (high(registers.ax)) {
    case 0x16:   // Windows enhanced-mode check: not running
        if (low(registers.ax) == 0x00) setLow(registers.ax, 0);
        return;
    case 0x43:   // XMS driver check: none
        if (low(registers.ax) == 0x00) setLow(registers.ax, 0);
        return;
    case 0xAE:   // installed commands: not claimed
        setLow(registers.ax, 0);
        return;
    default:     // not installed
        setLow(registers.ax, 0);
        return;
    }
}

}  // namespace kernel

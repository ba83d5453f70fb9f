// INT 2Fh, the multiplex interrupt, as the kernel answers it when no program has hooked it:
// the built-in XMS driver answers 43h; nothing else is installed, so every other query (the
// installed-command exchange AE00h/AE01h among them) keeps AL = 0, "not claimed". A resident
// program that hooks the vector answers first.
#include "kernel/cpu/interrupts.h"
#include "kernel/dpmi/dpmi.h"
#include "kernel/memory/xms.h"

namespace kernel {

void int2f(Registers& registers) {
    switch (high(registers.ax)) {
    case 0x16:   // Windows enhanced-mode check: not running; 87h: the DPMI host
        if (low(registers.ax) == 0x00) setLow(registers.ax, 0);
        if (low(registers.ax) == 0x87) answerDpmiQuery(registers);
        return;
    case 0x43:   // the XMS driver: installed, and where its entry point is
        if (low(registers.ax) == 0x00) setLow(registers.ax, 0x80);
        if (low(registers.ax) == 0x10) {
            FarPointer entry = xmsEntryPoint();
            registers.es = entry.segment;
            registers.bx = entry.offset;
        }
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

// INT 21h memory services: 48h-4Ah blocks, 52h the list of lists, 58h strategy and the
// upper-memory link.
#include "kernel/dos_errors.h"
#include "kernel/memory/arena.h"
#include "kernel/services/native_services.h"

namespace kernel {

void int21Memory(Registers& r) {
    switch (high(r.ax)) {
    case 0x48: {   // allocate memory
        uint16_t segment = 0, largest = 0;
        uint16_t error = allocateMemory(r.bx, segment, largest);
        if (answer(r, error)) r.ax = segment;
        else r.bx = largest;
        return;
    }
    case 0x49:   // free memory
        answer(r, freeMemory(r.es));
        return;
    case 0x4A: {   // resize memory block
        uint16_t largest = 0;
        if (!answer(r, resizeMemory(r.es, r.bx, largest))) r.bx = largest;
        return;
    }
    case 0x52: {   // list of lists
        FarPointer list = listOfLists();
        r.es = list.segment;
        r.bx = list.offset;
        return;
    }
    case 0x58:   // allocation strategy and upper-memory link
        switch (low(r.ax)) {
        case 0x00: r.ax = getAllocationStrategy(); setCarry(r, false); return;
        case 0x01: answer(r, setAllocationStrategy(r.bx)); return;
        case 0x02: setLow(r.ax, getUpperMemoryLink() ? 1 : 0); setCarry(r, false); return;
        case 0x03:   // BX 0 unlinks, 1 links; anything else is not a request DOS knows
            if (r.bx > 1) answer(r, ERROR_INVALID_FUNCTION);
            else answer(r, setUpperMemoryLink(r.bx == 1));
            return;
        default: answer(r, ERROR_INVALID_FUNCTION); return;
        }
    default:
        answer(r, ERROR_INVALID_FUNCTION);
        return;
    }
}

}  // namespace kernel

// Interrupts: the vector table, native handlers behind ROM stubs, and raising an interrupt
// that a program may have hooked. INT 21h's register dispatcher is here too.
#pragma once

#include <cstdint>

#include "memory.h"

namespace kernel {

using NativeHandler = void (*)(Registers& registers);

// A ROM stub that runs `handler` natively when reached (by the CPU or by raiseInterrupt).
FarPointer installNativeHandler(NativeHandler handler);

FarPointer getVector(uint8_t number);               // 35h
void setVector(uint8_t number, FarPointer target);  // 25h

// Calls whatever vector `number` points at with `registers` and returns after its IRET:
// native stubs run directly, anything else runs in the CPU.
void raiseInterrupt(uint8_t number, Registers& registers);

// The INT 21h register dispatcher: every DOS service the kernel offers. Unknown functions
// answer carry set with error 1.
void int21(Registers& registers);

// Boot: the ROM stubs, the vector table, and the CPU engine over `memory`.
void initialiseInterrupts();

}  // namespace kernel

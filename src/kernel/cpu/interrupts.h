// Interrupts: the vector table, native handlers behind ROM stubs, and raising an interrupt
// that a program may have hooked. INT 21h's register dispatcher is here too.
#pragma once

#include <cstdint>

#include "kernel/machine.h"
#include "kernel/memory/address_space.h"

namespace kernel {

using NativeHandler = void (*)(Registers& registers);
// The registers a native handler reads, changes only in part, or answers in, for a call with
// this AX; the others are not read from the CPU, and only those it changed are written back.
using RegisterNeeds = RegisterSet (*)(uint16_t ax);
// Whether the call with this AX only reads and answers registers (general ones, DS, ES, the
// arithmetic flags) and at most a byte of BIOS data: it runs no code in the CPU, stops
// nothing, writes no memory that may hold code and changes no mode. Such calls are served in
// the middle of the CPU's translated code (serviceRegisterOnlyInterrupt).
using RegisterOnlyCall = bool (*)(uint16_t ax);

// ROM layout (segment ROM_SEGMENT): the native stubs from offset 0 (4 bytes each: INT marker,
// IRET, NOP), the sentinel an interrupt raised from native code returns to, 16 constant data
// bytes (zero words, a media byte), and the stack that native code's interrupts run on while
// no program is in the CPU. Code reaching the ROM anywhere else is a wild jump. F000:8000 and
// above are free for other parts; F000:C000 holds the far entries (below), F000:E6F5 the BIOS
// configuration table (INT 15h C0h).
constexpr uint16_t ROM_STUB_OFFSET = 0x0000;
constexpr uint16_t ROM_STUB_SIZE = 4;
constexpr uint16_t ROM_STUB_COUNT = 256;
constexpr uint16_t ROM_SENTINEL_OFFSET = ROM_STUB_OFFSET + ROM_STUB_SIZE * ROM_STUB_COUNT;
constexpr uint16_t ROM_CONSTANT_OFFSET = ROM_SENTINEL_OFFSET + ROM_STUB_SIZE;  // 16 data bytes
constexpr uint16_t ROM_STACK_BOTTOM = 0x1000;
constexpr uint16_t ROM_STACK_TOP = 0x8000;

// A ROM stub that runs `handler` natively when reached (by the CPU or by raiseInterrupt).
// The same handler installed twice gets the same stub. A null pointer when the stubs are used up.
// Without `needs` a call reads every register; without `registerOnly` none is register-only.
FarPointer installNativeHandler(NativeHandler handler, RegisterNeeds needs = nullptr,
                               RegisterOnlyCall registerOnly = nullptr);
// The native handler behind `target`, or nullptr when it is not a native stub.
NativeHandler nativeHandlerAt(FarPointer target);

// Far entries: ROM code that a program reaches with a far CALL (the XMS driver's entry, the
// DPMI mode switch) and that runs `handler` natively, then returns with RETF. Each begins
// with a short jump over three NOPs, as such entries do, so that a program may hook it by
// patching a far jump over the first five bytes. A null pointer when they are used up.
constexpr uint16_t ROM_FAR_ENTRY_OFFSET = 0xC000;
constexpr uint16_t ROM_FAR_ENTRY_SIZE = 8;
constexpr uint16_t ROM_FAR_ENTRY_COUNT = 64;
FarPointer installNativeFarEntry(NativeHandler handler);
// Said by a native handler that has set the CPU's registers itself: its `registers` are not
// written back when it returns.
void keepCpuRegisters();

FarPointer getVector(uint8_t number);               // 35h
void setVector(uint8_t number, FarPointer target);  // 25h

// Enters a handler as the CPU does for an interrupt: the flags and CS:IP pushed on SS:SP,
// interrupts and single steps off, CS:IP the handler.
void enterInterruptHandler(Registers& registers, FarPointer handler);

// Calls whatever vector `number` points at with `registers` and returns after its IRET:
// native stubs run directly, anything else runs in the CPU (on the running program's stack,
// or the ROM stack when no program runs and `registers` gives SS:SP 0:0). The registers come
// back as the handler left them, with SS:SP as given. False when the handler never came back
// (it faulted, or the program it belongs to ended).
bool raiseInterrupt(uint8_t number, Registers& registers);
// Points vector `number` at the kernel's own handler again (a hook found broken).
void restoreKernelVector(uint8_t number);

// Calls real-mode code at `target` with `registers` until it returns to the sentinel, with an
// interrupt frame (it ends with IRET) or a far-call frame (RETF); SS:SP as for raiseInterrupt.
// False when the run ended some other way (the program was ended meanwhile).
bool callRealModeCode(FarPointer target, Registers& registers, bool interruptFrame);

// Raises INT 23h as DOS does on Ctrl-Break. True when the handler asks to end the running
// program: a native handler that sets carry (the default one does), or a handler in the CPU
// that ends with a plain far return (RETF, the flags left on the stack) and carry set. A
// handler that ends with IRET lets the program go on.
bool raiseBreakInterrupt();

// The INT 21h register dispatcher: every DOS service the kernel offers. Unknown functions
// answer carry set with error 1.
void int21(Registers& registers);
RegisterSet int21Needs(uint16_t ax);
bool int21RegisterOnly(uint16_t ax);

// INT 2Fh, the multiplex interrupt's own answers (nothing is installed: AL stays 0).
void int2f(Registers& registers);

// INT 08h or INT 1Ch no longer points where the BIOS put it: a program wants the timer.
bool timerVectorsHooked();

// Boot: the ROM stubs, the vector table, and the CPU engine over `memory`. False when the
// engine cannot be opened.
bool initialiseInterrupts();

}  // namespace kernel

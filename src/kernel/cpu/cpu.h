// The x86 engine: one Unicorn instance in 16-bit real mode over the kernel's memory, reused
// for every program. Kernel-internal: the interrupt layer and EXEC drive it.
#pragma once

#include <cstdint>

#include "kernel/memory/address_space.h"

namespace kernel {

// Why a run of the CPU came back.
enum class RunEnd : uint8_t {
    Stopped,        // stopCpu(): a program ended, or an outer level is unwinding
    Returned,       // an interrupt raised from native code came back to its sentinel
    Fault,          // invalid opcode, halt with interrupts off, wild jump (message printed)
    Break,          // host SIGINT arrived while code ran
};

// Opens the engine and maps `memory`. False when the engine cannot be opened.
bool initialiseCpu();
// The CPU engine and its version, as "Unicorn 2.1.4".
const char* cpuEngineVersion();

// Registers of the running code (only meaningful while code runs, i.e. inside a service):
// all of them, or only those in `which` (the others are left as they are).
void readCpuRegisters(Registers& registers, RegisterSet which = ALL_REGISTERS);
// Writes them back; CS:IP only when they differ from the engine's (which restarts decoding).
void writeCpuRegisters(const Registers& registers);
// Writes back only the registers that differ between `now` and `before` (as they were read).
void writeChangedCpuRegisters(const Registers& now, const Registers& before);

// Runs from `registers` (CS:IP the entry) until something ends the run. Levels nest: a
// service called from running code may run the CPU again. The registers are the state at the
// end. The level's previous engine state is the caller's to keep (saveCpuState).
RunEnd runCpu(Registers& registers);
// Ends the innermost run after the current instruction or service.
void stopCpu();
// Whether register-only calls (serviceRegisterOnlyInterrupt) are answered inside the
// translated code, as they are unless turned off; off, every INT goes through the engine's
// interrupt hook. The answers are the same either way.
void setRegisterOnlyInterrupts(bool on);
// From any thread: stops the code running now for a moment, so that the screen is looked at
// (console's screenTick) before it goes on. Nothing happens while no code runs.
void requestCpuAttention();
// Tells the innermost run that its sentinel was reached.
void returnFromRun();
// Run levels active (0: native code with no program or handler in the CPU).
int cpuDepth();

// The engine's whole state, saved around a nested run that must not disturb it.
struct CpuState;
CpuState* saveCpuState();
void restoreCpuState(CpuState* state);   // frees it
void discardCpuState(CpuState* state);   // frees it without restoring

// The engine's view of memory: conventional memory, the 64 KB above 1 MB as the A20 gate has
// it (the HMA's bytes, or conventional memory's first 64 KB again), extended memory up to
// memoryTop(). Both only record the wish while the engine is not open.
void mapCpuMemory();
void setCpuA20(bool enabled);

// The full 32-bit general registers, for services that answer in them (XMS 3.0).
enum class Register32 : uint8_t { Eax, Ebx, Ecx, Edx, Esi, Edi };
uint32_t readCpuRegister32(Register32 which);
void writeCpuRegister32(Register32 which, uint32_t value);

// Protected mode, for the DPMI host: the whole register file of the running code, the
// descriptor tables and CR0. Segment registers written in protected mode load their
// descriptors; loadSegment is false when a selector cannot be loaded (it is left unchanged).
struct ProtectedRegisters {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0, esp = 0;
    uint32_t eip = 0, eflags = 0;
    uint16_t cs = 0, ds = 0, es = 0, fs = 0, gs = 0, ss = 0;
};
enum class Segment : uint8_t { Es, Cs, Ss, Ds, Fs, Gs };
void readProtectedRegisters(ProtectedRegisters& registers);
// The general registers and EFLAGS.
void writeGeneralRegisters(const ProtectedRegisters& registers);
// The engine loads data segment registers written from outside with real-mode meaning even in
// protected mode; only CS and EIP written this way load as protected mode has them. Code that
// must load data segments in protected mode runs an instruction sequence in the CPU instead.
bool loadSegment(Segment segment, uint16_t selector);
void writeInstructionPointer(uint32_t eip);
struct DescriptorTables {
    uint32_t gdtBase = 0;
    uint16_t gdtLimit = 0;
    uint32_t idtBase = 0;
    uint16_t idtLimit = 0;
    uint16_t ldtSelector = 0;   // its descriptor in the GDT gives base and limit below
    uint32_t ldtBase = 0;
    uint32_t ldtLimit = 0;
};
void loadDescriptorTables(const DescriptorTables& tables);
uint32_t readCr0();
void writeCr0(uint32_t value);
bool cpuInProtectedMode();
// The interrupt line, raised as the interrupt controller raises it (also from the timer's
// thread): once its interrupt flag allows, the CPU asks the controller for the vector and
// takes it through the IDT; in real mode the controller answers none (its ticks are taken at
// service calls and block starts). False when the engine cannot (the system's engine, or not
// open yet).
bool raiseHardwareInterrupt(uint8_t vector);

// Whether the engine does what a DPMI host needs of it (the one the build makes from source,
// with our patches: a fault the kernel served is not remembered into a double fault).
bool cpuSupportsDpmi();

// Code written into memory after it may have run: drop its translations.
void invalidateCode(uint32_t begin, uint32_t end);

// A fault found by a service (a jump into the vector table or free ROM): the innermost run
// ends as a fault and `what` is printed with the address.
void faultCpu(const char* what);

// Ending a program: every run at level `level` or deeper stops at once (the run that started
// the program and everything nested in it); clearUnwind once that run has come back.
void unwindFrom(int level);
void clearUnwind();
bool unwinding();   // the innermost run is to stop

}  // namespace kernel

namespace kernel {

// Served by the interrupt layer (interrupts.cpp) from the engine's hook: an INT n executed by
// running code in real mode. `registers` holds CS:IP (after the instruction); the layer reads
// the others it needs.
void serviceCpuInterrupt(uint8_t number, Registers& registers);
// The same INT served in the middle of the CPU's translated code, `registers` all of the
// running code's: true when it was a register-only call of a kernel handler (answered in
// `registers`, which go back to the CPU), false to have it served as above.
bool serviceRegisterOnlyInterrupt(uint8_t number, Registers& registers);

}  // namespace kernel

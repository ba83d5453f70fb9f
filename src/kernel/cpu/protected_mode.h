// Interrupts and exceptions of code running in protected mode, delivered through the
// program's own descriptor table (IDT), never through the real-mode vector table.
// Kernel-internal: the CPU's interrupt hook and run loop call it.
#pragma once

#include <cstdint>

struct uc_struct;

namespace kernel {

enum class InterruptKind : uint8_t {
    Software,   // INT n: returns after the instruction, the gate's privilege is checked
    Fault,      // an exception raised by the instruction at CS:EIP (restarted on return)
    Hardware,   // an IRQ between two instructions
};

// CR0.PE: the CPU runs in protected (or virtual-8086) mode.
bool inProtectedMode(uc_struct* engine);

// Enters the handler the IDT gives for `vector` (an exception or INT n as the engine reported
// it: its kind is told from the code at CS:EIP). False with `why` set when there is none or
// it cannot be entered; the caller ends the program, or, where `engineCanDeliver` comes back
// true (a gate that needs a privilege change or a task switch), hands it to the engine.
bool deliverProtectedModeInterrupt(uc_struct* engine, uint8_t vector, bool fromEngine,
                                   const char*& why, bool* engineCanDeliver = nullptr);

// The linear address of CS:EIP, as far as the descriptor tables give it.
uint32_t protectedModeCodeAddress(uc_struct* engine);

// Whether the code segment in CS is a 32-bit one (its offsets are EIP, not IP).
bool protectedModeCodeIs32(uc_struct* engine);

}  // namespace kernel

// The built-in DPMI 0.9 host for 16- and 32-bit clients. A program finds it through INT 2Fh
// 1687h and enters protected mode by a far call to its mode-switch entry; from then on its
// interrupts and exceptions reach dpmiInterrupt, which serves INT 31h, calls the client's own
// handlers, or reflects them to real mode. The client's end (INT 21h 4Ch, a fault, Ctrl-C)
// releases its descriptors and memory and brings the CPU back to real mode.
#pragma once

#include <cstdint>

#include "kernel/memory/address_space.h"

namespace kernel {

// Boot: no client, the host enabled unless `enabled` is false (a program's own host is used).
void initialiseDpmi(bool enabled);

// INT 2Fh 1687h: the host's answer (AX 0, flags, processor, version, the private data size and
// the entry point), or AX left alone when the host is off.
void answerDpmiQuery(Registers& registers);

// An interrupt or exception raised while the CPU is in protected mode under a client.
// False when no client of this host is running (the CPU is in a program's own protected mode).
bool dpmiInterrupt(uint8_t number);

// A hardware interrupt (IRQ vector `vector`) arriving while a client runs: its protected-mode
// handler when it set one, else the real-mode vector.
void dpmiHardwareInterrupt(uint8_t vector);

bool dpmiClientRunning();

// The process `psp` ends: if it is a client, everything it had goes and the CPU is back in
// real mode.
void endDpmiClient(uint16_t psp);

}  // namespace kernel

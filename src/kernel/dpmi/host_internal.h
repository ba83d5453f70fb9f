// What the DPMI host's files share: the client records, the host's own selectors and the
// crossings between protected and real mode. Internal to kernel/dpmi.
#pragma once

#include <cstdint>

#include "kernel/cpu/cpu.h"
#include "kernel/memory/address_space.h"

namespace kernel {

struct ProtectedPointer {
    uint16_t selector = 0;
    uint32_t offset = 0;
};
inline bool operator==(ProtectedPointer a, ProtectedPointer b) {
    return a.selector == b.selector && a.offset == b.offset;
}

// The host's GDT selectors. The stub segments are conforming, so that ring-3 clients reach
// their stubs (a chained default handler, the raw switch, the returns); seen from ring 3 their
// selectors carry RPL 3, compared without it.
constexpr uint16_t HOST_LDT = 0x08;
constexpr uint16_t HOST_CODE16 = 0x10;   // the stubs, as 16-bit code
constexpr uint16_t HOST_CODE32 = 0x18;   // the same bytes as 32-bit code
constexpr uint16_t HOST_STACK16 = 0x20;  // the host's locked stack for exception handlers
constexpr uint16_t HOST_STACK32 = 0x28;
constexpr uint16_t HOST_LOADER = 0x30;   // the stubs as ring-0 code: the loader runs there
constexpr uint16_t HOST_GDT_ENTRIES = 16;

// Offsets in the stub segment: `INT n; IRET` per vector (the default protected-mode handler,
// which reflects to real mode), and where an exception handler's far return lands.
constexpr uint32_t STUB_SIZE = 4;
constexpr uint32_t EXCEPTION_RETURN_OFFSET = 0x400;

constexpr int MAX_CLIENT_MEMORY = 96;
constexpr int MAX_CLIENT_DOS_BLOCKS = 32;

struct DosBlock {
    uint16_t segment = 0;       // 0: slot free
    uint16_t selector = 0;      // the first of `selectors`
    uint16_t selectors = 0;
};

struct DpmiClient {
    uint16_t psp = 0;
    bool big = false;                   // a 32-bit client
    uint16_t realModeArea = 0;          // the private data the client gave: its real-mode stack
    uint16_t realModeStackTop = 0;      // where the next crossing's real-mode stack starts
    uint32_t exceptionStackTop = 0;     // on the host stack, for nested exception frames
    uint16_t savedEnvironment = 0;      // PSP:2Ch before it became a selector
    bool interruptsEnabled = true;      // the virtual interrupt flag of 0900h-0902h
    ProtectedPointer vectors[256];
    ProtectedPointer exceptionHandlers[32];
    uint16_t memoryHandles[MAX_CLIENT_MEMORY] = {};
    DosBlock dosBlocks[MAX_CLIENT_DOS_BLOCKS];
};

DpmiClient* currentClient();
ProtectedPointer defaultVector(const DpmiClient& client, uint8_t number);

// A linear address from a client's selector:offset (the offset cut to 16 bits for a 16-bit
// client), or nullptr when the bytes are outside memory.
uint8_t* clientBytes(const DpmiClient& client, uint16_t selector, uint32_t offset, uint32_t length);

// Runs real-mode code for the client: the CPU leaves protected mode, `registers` (with the
// client's full 32-bit general registers in `wide`) go to the real-mode side, SS:SP 0:0
// meaning the host's own real-mode stack; `call` runs (raiseInterrupt or a far call); then
// the protected-mode state comes back. False when the program ended meanwhile (the CPU then
// stays in real mode and nothing of the client is left).
enum class RealModeCall : uint8_t { Interrupt, FarCall, FarCallWithFlags };
bool callRealMode(DpmiClient& client, Registers& registers, const uint32_t wide[4],
                  RealModeCall kind, uint8_t number, FarPointer target,
                  const uint8_t* stackWords, uint16_t stackWordCount);

// The client goes on with the registers `p`, its segment registers loaded anew.
void resumeClient(const ProtectedRegisters& registers);

// 0303h and 0304h: a real-mode address that calls the client's `procedure` with its call
// structure at `structure`. False when none is left.
constexpr int MAX_CALLBACKS = 16;
bool allocateRealModeCallback(DpmiClient& client, ProtectedPointer procedure,
                              ProtectedPointer structure, FarPointer& entry);
bool freeRealModeCallback(FarPointer entry);

// 0305h and 0306h: the real-mode entries (raw switch to protected mode, state saving) and
// the offsets in the host's stub segment of their protected-mode counterparts.
FarPointer rawSwitchEntry();
FarPointer stateSaveEntry();
uint32_t rawSwitchToRealOffset();
uint32_t stateSaveOffset();

// INT 31h on the registers of the INT (dpmi_services.cpp).
void serveDpmi(DpmiClient& client, ProtectedRegisters& registers);

// The real-mode call structure of 0300h-0302h and of real-mode callbacks, as clients lay it out.
struct RealModeCallStructure {
    uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
} __attribute__((packed));
static_assert(sizeof(RealModeCallStructure) == 0x32);

// Its registers as the real-mode side gets them: the 16-bit ones, and EAX, EBX, ECX, EDX whole
// in `wide` (callRealMode's order).
Registers callStructureRegisters(const RealModeCallStructure& structure, uint32_t wide[4]);
// The real-mode side's registers back into it: with `wide`, every general register whole (the
// others zero-extended, FS and GS 0), without it only their low halves; the flags, ES and DS;
// CS:IP and SS:SP too with `codeAndStack`.
void storeCallStructure(RealModeCallStructure& structure, const Registers& registers,
                        const uint32_t* wide, bool codeAndStack);

// Registers of the real-mode side from a client's, and the results back (low halves).
Registers realModeRegisters(const ProtectedRegisters& registers);
void mergeRealModeResults(ProtectedRegisters& registers, const Registers& results);

}  // namespace kernel

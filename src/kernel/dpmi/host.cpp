// The DPMI host: its tables in one block of extended memory, the mode switch into protected
// mode, and everything a client's interrupts and exceptions do. Clients run in ring 3; the
// engine hands every INT and exception to the kernel, which acts for the client as a DPMI
// host's ring-0 code would; only hardware interrupts come through the host's IDT.
#include "kernel/dpmi/dpmi.h"

#include <cstdlib>
#include <array>
#include <cstring>
#include <utility>

#include "kernel/cpu/interrupts.h"
#include "kernel/dpmi/descriptors.h"
#include "kernel/dpmi/host_internal.h"
#include "kernel/memory/arena.h"
#include "kernel/memory/extended_memory.h"
#include "kernel/memory/xms.h"
#include "kernel/process/exec.h"
#include "kernel/process/process.h"

namespace kernel {

namespace {

// The host block: GDT, LDT, the stub segment and the exception stack.
constexpr uint32_t GDT_OFFSET = 0x0000;
constexpr uint32_t LDT_OFFSET = 0x1000;
constexpr uint32_t STUBS_OFFSET = 0x11000;
constexpr uint32_t STACK_OFFSET = 0x12000;
constexpr uint32_t STACK_SIZE = 0x2000;
constexpr uint32_t IDT_OFFSET = 0x14000;    // 256 gates into the entry stubs
constexpr uint32_t HOST_BLOCK_KILOBYTES = (IDT_OFFSET + 256 * 8 + 1023) / 1024;

// Paragraphs of private data a client gives at the switch: the real-mode stack of its
// crossings, in pieces for crossings that nest.
constexpr uint16_t PRIVATE_PARAGRAPHS = 0x100;
constexpr uint16_t REAL_MODE_STACK_PIECE = 0x200;

constexpr uint32_t FLAG_TRAP = 0x0100;
constexpr uint32_t ARITHMETIC_FLAGS = 0x08D5;   // OF, SF, ZF, AF, PF, CF

constexpr int MAX_CLIENTS = 4;
DpmiClient clients[MAX_CLIENTS];
int clientCount = 0;
bool hostEnabled = true;
uint16_t hostBlockHandle = 0;
uint32_t hostBlock = 0;

// The stubs the IDT's gates lead to (hardware interrupts only: everything else reaches the
// kernel before the CPU delivers it).
constexpr uint32_t IRQ_ENTRY_OFFSET = 0x500;

// The loader and its slots, in the stub segment: the data segment registers and ESI, EDI
// come from the slots, CS:EIP, EFLAGS and SS:ESP from an IRETD frame on a real-mode stack in
// the client's private data, which takes the CPU into ring 3.
constexpr uint32_t LOADER_OFFSET = 0x420;
constexpr uint32_t SLOT_DS = 0x488, SLOT_ES = 0x48A, SLOT_FS = 0x48C, SLOT_GS = 0x48E,
                   SLOT_ESI = 0x498, SLOT_EDI = 0x49C;
constexpr uint16_t LOADER_FRAME = 0x10;   // in the private data, below the crossings' stacks
constexpr uint32_t IOPL_3 = 0x3000;       // clients may use CLI, STI and ports themselves
// Where a real-mode callback's protected-mode procedure returns with IRET.
constexpr uint32_t CALLBACK_RETURN_OFFSET = 0x404;
// The raw switch to real mode (0306h) a client jumps to, and the state-saving routine
// (0305h), which has nothing to save: a far return.
constexpr uint32_t RAW_TO_REAL_OFFSET = 0x408;
constexpr uint32_t STATE_SAVE_OFFSET = 0x40C;

}  // namespace

// The loader's slots and frame for going on with `p` at ring 3.
void prepareLoader(const DpmiClient& client, const ProtectedRegisters& p) {
    uint8_t* stubs = memory + hostBlock + STUBS_OFFSET;
    auto put16 = [&](uint32_t slot, uint16_t value) { std::memcpy(stubs + slot, &value, 2); };
    put16(SLOT_DS, p.ds);
    put16(SLOT_ES, p.es);
    put16(SLOT_FS, p.fs);
    put16(SLOT_GS, p.gs);
    std::memcpy(stubs + SLOT_ESI, &p.esi, 4);
    std::memcpy(stubs + SLOT_EDI, &p.edi, 4);
    const uint32_t frame[5] = {p.eip, uint32_t(p.cs | 3), (p.eflags & ~0x00020000u) | IOPL_3,
                               p.esp, uint32_t(p.ss | 3)};
    std::memcpy(hostAddress(client.realModeArea, LOADER_FRAME), frame, sizeof frame);
}

// The client goes on with all of `p`: the general registers are written directly; a stack
// segment written from outside takes real-mode meaning, which puts the CPU at privilege 0,
// where the loader runs and returns into the client with IRETD.
void resumeClient(const ProtectedRegisters& p) {
    const DpmiClient* client = currentClient();
    prepareLoader(*client, p);
    ProtectedRegisters loader = p;
    loader.esp = LOADER_FRAME;
    // No interrupt may come between the loader's instructions, on its borrowed stack; the
    // frame gives the client its own flags back.
    loader.eflags &= ~uint32_t(FLAG_INTERRUPT);
    writeGeneralRegisters(loader);
    loadSegment(Segment::Ss, client->realModeArea);
    loadSegment(Segment::Cs, HOST_LOADER);
    writeInstructionPointer(LOADER_OFFSET);
}

namespace {

bool createHostTables() {
    if (hostBlock) return true;
    if (!allocateExtendedBlock(HOST_BLOCK_KILOBYTES, hostBlockHandle)) return false;
    hostBlock = extendedBlockAddress(hostBlockHandle);
    resetDescriptorTables(hostBlock + GDT_OFFSET, hostBlock + LDT_OFFSET);
    Descriptor ldt = makeDescriptor(hostBlock + LDT_OFFSET, LDT_ENTRIES * 8 - 1, 0x82, false);
    writeDescriptor(HOST_LDT, ldt);
    writeDescriptor(HOST_CODE16, makeDescriptor(hostBlock + STUBS_OFFSET, 0xFFF,
                                                ACCESS_HOST_CONFORMING_CODE, false));
    writeDescriptor(HOST_CODE32, makeDescriptor(hostBlock + STUBS_OFFSET, 0xFFF,
                                                ACCESS_HOST_CONFORMING_CODE, true));
    writeDescriptor(HOST_LOADER, makeDescriptor(hostBlock + STUBS_OFFSET, 0xFFF,
                                                ACCESS_HOST_CODE, true));
    writeDescriptor(HOST_STACK16, makeDescriptor(hostBlock + STACK_OFFSET, STACK_SIZE - 1, ACCESS_DATA, false));
    writeDescriptor(HOST_STACK32, makeDescriptor(hostBlock + STACK_OFFSET, STACK_SIZE - 1, ACCESS_DATA, true));
    uint8_t* stubs = memory + hostBlock + STUBS_OFFSET;
    // Two stubs per vector: the default handler a client chains to, and the entry of a
    // hardware interrupt the CPU delivers through the IDT.
    for (int n = 0; n < 512; ++n) {
        uint8_t* stub = stubs + (n < 256 ? n * STUB_SIZE : IRQ_ENTRY_OFFSET + (n - 256) * STUB_SIZE);
        stub[0] = 0xCD;   // INT n: reaches the kernel, which knows it by its place
        stub[1] = uint8_t(n & 0xFF);
        stub[2] = 0xCF;   // IRET (IRETD in the 32-bit view)
        stub[3] = 0x90;
    }
    stubs[EXCEPTION_RETURN_OFFSET] = 0xCD;
    stubs[EXCEPTION_RETURN_OFFSET + 1] = 0xFE;
    stubs[CALLBACK_RETURN_OFFSET] = 0xCD;
    stubs[CALLBACK_RETURN_OFFSET + 1] = 0xFC;
    stubs[RAW_TO_REAL_OFFSET] = 0xCD;
    stubs[RAW_TO_REAL_OFFSET + 1] = 0xFB;
    stubs[STATE_SAVE_OFFSET] = 0xCB;   // RETF
    // The loader (32-bit code): the data segment registers, ESI and EDI from the slots, each
    // instruction CS-relative with a 32-bit offset; then IRETD.
    uint8_t* code = stubs + LOADER_OFFSET;
    struct Load {
        uint8_t opcode, modrm;
        uint32_t slot;
    };
    const Load loads[] = {{0x8E, 0x1D, SLOT_DS}, {0x8E, 0x05, SLOT_ES}, {0x8E, 0x25, SLOT_FS},
                          {0x8E, 0x2D, SLOT_GS}, {0x8B, 0x35, SLOT_ESI}, {0x8B, 0x3D, SLOT_EDI}};
    for (const Load& load : loads) {
        code[0] = 0x2E;   // CS:
        code[1] = load.opcode;
        code[2] = load.modrm;
        std::memcpy(code + 3, &load.slot, 4);
        code += 7;
    }
    code[0] = 0xCF;   // IRETD
    invalidateCode(hostBlock, hostBlock + HOST_BLOCK_KILOBYTES * 1024);
    return true;
}

// The IDT: interrupt gates of the client's size, each to its vector's entry stub.
void writeInterruptTable(bool big) {
    uint16_t selector = big ? HOST_CODE32 : HOST_CODE16;
    uint8_t type = big ? 0x8E : 0x86;
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t offset = IRQ_ENTRY_OFFSET + n * STUB_SIZE;
        uint8_t* gate = memory + hostBlock + IDT_OFFSET + n * 8;
        const uint8_t bytes[8] = {uint8_t(offset), uint8_t(offset >> 8), uint8_t(selector),
                                  uint8_t(selector >> 8), 0, type, 0, 0};
        std::memcpy(gate, bytes, 8);
    }
}

void enterProtectedMode() {
    DescriptorTables tables;
    tables.idtBase = hostBlock + IDT_OFFSET;
    tables.idtLimit = 256 * 8 - 1;
    tables.gdtBase = hostBlock + GDT_OFFSET;
    tables.gdtLimit = HOST_GDT_ENTRIES * 8 - 1;
    tables.ldtSelector = HOST_LDT;
    tables.ldtBase = hostBlock + LDT_OFFSET;
    tables.ldtLimit = LDT_ENTRIES * 8 - 1;
    loadDescriptorTables(tables);
    writeCr0(readCr0() | 1);
}

// Real mode again, every segment register with a plain real-mode segment.
void leaveProtectedMode(uint16_t segment) {
    writeCr0(readCr0() & ~1u);
    for (Segment s : {Segment::Ds, Segment::Es, Segment::Fs, Segment::Gs, Segment::Ss, Segment::Cs})
        loadSegment(s, segment);
}

uint16_t newSelector(const DpmiClient& client, uint32_t base, uint32_t limit, uint8_t access,
                     bool big) {
    uint16_t selector = allocateDescriptors(1, client.psp);
    if (selector) writeDescriptor(selector, makeDescriptor(base, limit, access, big));
    return selector;
}

// The mode-switch entry, reached by a far call in real mode: AX bit 0 asks for a 32-bit
// client, ES is the private data area. On success the caller goes on in protected mode
// right after its call, with selectors for its CS, DS, SS and its PSP in ES.
void modeSwitch(Registers& r) {
    if (!hostEnabled || clientCount >= MAX_CLIENTS || !createHostTables()) {
        setCarry(r, true);
        return;
    }
    FarPointer back = readFarPointer(r.ss, r.sp);
    DpmiClient& client = clients[clientCount];
    client = DpmiClient{};
    client.psp = currentPsp();
    client.big = r.ax & 1;
    client.realModeArea = r.es;
    client.realModeStackTop = PRIVATE_PARAGRAPHS * 16;
    client.exceptionStackTop = STACK_SIZE;
    for (int n = 0; n < 256; ++n) client.vectors[n] = defaultVector(client, uint8_t(n));
    uint16_t code = newSelector(client, linearAddress(back.segment, 0), 0xFFFF, ACCESS_CODE, false);
    uint16_t data = newSelector(client, linearAddress(r.ds, 0), 0xFFFF, ACCESS_DATA, false);
    uint16_t stack = newSelector(client, linearAddress(r.ss, 0), 0xFFFF, ACCESS_DATA, false);
    uint16_t psp = newSelector(client, linearAddress(client.psp, 0), 0xFF, ACCESS_DATA, false);
    if (!code || !data || !stack || !psp) {
        freeDescriptorsOwnedBy(client.psp);
        setCarry(r, true);
        return;
    }
    // The environment, as a selector in the PSP for the client's whole life.
    client.savedEnvironment = readWord(client.psp, PSP_ENVIRONMENT);
    if (client.savedEnvironment) {
        MemoryControlBlock block = loadMcb(uint16_t(client.savedEnvironment - 1));
        uint32_t size = block.size ? uint32_t(block.size) * 16 - 1 : 0xFFFF;
        uint16_t environment = newSelector(client, linearAddress(client.savedEnvironment, 0),
                                           size, ACCESS_DATA, false);
        if (environment) writeWord(client.psp, PSP_ENVIRONMENT, environment);
    }
    ++clientCount;
    writeInterruptTable(client.big);
    enterProtectedMode();
    ProtectedRegisters p;
    readProtectedRegisters(p);
    p.eflags &= ~uint32_t(FLAG_CARRY);
    p.cs = code;
    p.eip = back.offset;
    p.ss = stack;
    p.esp = uint16_t(r.sp + 4);
    p.ds = data;
    p.es = psp;
    p.fs = 0;
    p.gs = 0;
    resumeClient(p);
    keepCpuRegisters();
}

// Pushes a word or a dword on the client's stack (SS:SP or SS:ESP by the stack's size).
void pushClient(ProtectedRegisters& p, uint32_t value, bool dword) {
    bool bigStack = segmentIsBig(p.ss);
    uint32_t size = dword ? 4 : 2;
    uint32_t sp = (bigStack ? p.esp : (p.esp & 0xFFFF)) - size;
    if (!bigStack) sp &= 0xFFFF;
    uint32_t at = segmentBase(p.ss) + sp;
    if (uint8_t* bytes = linearBytes(at, size)) std::memcpy(bytes, &value, size);
    p.esp = bigStack ? sp : ((p.esp & 0xFFFF0000) | sp);
}

// Into a handler of the client's, as the CPU would through an interrupt gate.
void deliverToHandler(DpmiClient& client, ProtectedRegisters& p, ProtectedPointer handler) {
    pushClient(p, p.eflags, client.big);
    pushClient(p, p.cs, client.big);
    pushClient(p, p.eip, client.big);
    p.eflags &= ~(uint32_t(FLAG_INTERRUPT) | FLAG_TRAP);
    p.cs = handler.selector;
    p.eip = handler.offset;
    resumeClient(p);
}

constexpr uint8_t TIMER_VECTOR = 0x08, TIMER_TICK_VECTOR = 0x1C;

// A hardware interrupt the client leaves to the host: the real-mode vector's chain (for the
// timer the BIOS handler with 40h:6Ch and the real-mode INT 1Ch), then, as that handler calls
// INT 1Ch, the client's protected-mode INT 1Ch handler if it set one. Nothing of the
// interrupted code changes.
void reflectHardwareInterrupt(DpmiClient& client, uint8_t vector) {
    ProtectedRegisters p;
    readProtectedRegisters(p);
    Registers r = realModeRegisters(p);
    uint32_t wide[4] = {p.eax, p.ebx, p.ecx, p.edx};
    if (!callRealMode(client, r, wide, RealModeCall::Interrupt, vector, {}, nullptr, 0)) return;
    ProtectedPointer tick = client.vectors[TIMER_TICK_VECTOR];
    if (vector != TIMER_VECTOR || tick == defaultVector(client, TIMER_TICK_VECTOR)) return;
    readProtectedRegisters(p);
    deliverToHandler(client, p, tick);
}

void endWithCode(DpmiClient& client, uint8_t code) {
    endDpmiClient(client.psp);
    terminateProgram(code, EXIT_NORMAL);
}

// What the host does with interrupt `number` when the client has no handler of its own.
void defaultInterrupt(DpmiClient& client, uint8_t number, ProtectedRegisters& p) {
    uint8_t function = uint8_t(p.eax >> 8);
    if ((number == 0x21 && function == 0x4C) || (number == 0x21 && function == 0x00) ||
        number == 0x20) {
        endWithCode(client, number == 0x21 && function == 0x4C ? uint8_t(p.eax) : 0);
        return;
    }
    if (number == TIMER_VECTOR) {   // the client's handler chained to the host's
        reflectHardwareInterrupt(client, number);
        return;
    }
    Registers r = realModeRegisters(p);
    uint32_t wide[4] = {p.eax, p.ebx, p.ecx, p.edx};
    if (!callRealMode(client, r, wide, RealModeCall::Interrupt, number, {}, nullptr, 0)) return;
    mergeRealModeResults(p, r);
    writeGeneralRegisters(p);
}

const char* exceptionName(uint8_t number) {
    switch (number) {
    case 0x00: return "Divide error";
    case 0x01: return "Debug exception";
    case 0x05: return "Bound range exceeded";
    case 0x06: return "Invalid opcode";
    case 0x07: return "Coprocessor not available";
    case 0x08: return "Double fault";
    case 0x0A: return "Invalid task state segment";
    case 0x0B: return "Segment not present";
    case 0x0C: return "Stack fault";
    case 0x0D: return "General protection fault";
    case 0x0E: return "Page fault";
    case 0x10: return "Coprocessor error";
    case 0x11: return "Alignment check";
    default: return "Processor exception";
    }
}

// A DPMI exception frame on the host's stack, then the client's handler; it returns with a
// far return to the host's exception-return stub.
void deliverException(DpmiClient& client, uint8_t number, ProtectedRegisters& p) {
    bool big = client.big;
    uint32_t frameSize = big ? 32 : 16;
    if (client.exceptionStackTop < frameSize * 2) {
        faultCpu("Exception inside an exception handler");
        return;
    }
    uint32_t top = client.exceptionStackTop - frameSize;
    const uint32_t values[8] = {EXCEPTION_RETURN_OFFSET, uint32_t((big ? HOST_CODE32 : HOST_CODE16) | 3), 0,
                                p.eip, p.cs, p.eflags, p.esp, p.ss};
    uint8_t* frame = memory + hostBlock + STACK_OFFSET + top;
    for (int i = 0; i < 8; ++i) {
        if (big) std::memcpy(frame + i * 4, &values[i], 4);
        else {
            uint16_t word = uint16_t(values[i]);
            std::memcpy(frame + i * 2, &word, 2);
        }
    }
    client.exceptionStackTop = top;
    ProtectedPointer handler = client.exceptionHandlers[number];
    p.ss = (big ? HOST_STACK32 : HOST_STACK16) | 3;
    p.esp = top;
    p.cs = handler.selector;
    p.eip = handler.offset;
    p.eflags &= ~(uint32_t(FLAG_INTERRUPT) | FLAG_TRAP);
    resumeClient(p);
}

// The handler returned: the client goes on as the frame (which it may have changed) says.
void finishException(DpmiClient& client, ProtectedRegisters& p) {
    bool big = client.big;
    uint32_t frameSize = big ? 32 : 16;
    uint32_t top = client.exceptionStackTop;
    const uint8_t* frame = memory + hostBlock + STACK_OFFSET + top;
    uint32_t values[8] = {};
    for (int i = 0; i < 8; ++i) {
        if (big) std::memcpy(&values[i], frame + i * 4, 4);
        else {
            uint16_t word = 0;
            std::memcpy(&word, frame + i * 2, 2);
            values[i] = word;
        }
    }
    client.exceptionStackTop = top + frameSize;
    p.eip = values[3];
    p.cs = uint16_t(values[4]);
    p.eflags = values[5];
    p.esp = values[6];
    p.ss = uint16_t(values[7]);
    resumeClient(p);
}

void exception(DpmiClient& client, uint8_t number, ProtectedRegisters& p) {
    if (number < 32 && !(client.exceptionHandlers[number] == ProtectedPointer{})) {
        deliverException(client, number, p);
        return;
    }
    // Without an exception handler, the first exceptions go to the interrupt of their number.
    if (number <= 7 && number != 6) {
        if (!(client.vectors[number] == defaultVector(client, number)))
            deliverToHandler(client, p, client.vectors[number]);
        else
            defaultInterrupt(client, number, p);
        return;
    }
    faultCpu(exceptionName(number));
}

bool isSoftwareInterrupt(uint8_t number, const ProtectedRegisters& p) {
    uint32_t at = segmentBase(p.cs) + p.eip;
    const uint8_t* before = linearBytes(at - 2, 2);
    if (!before) return false;
    if (number == 3 && before[1] == 0xCC) return true;
    if (number == 4 && before[1] == 0xCE) return true;
    return before[0] == 0xCD && before[1] == number;
}

// 0306h's switches. To real mode: AX, CX, DX the new DS, ES, SS, BX the new SP, SI:DI the
// new CS:IP; the other registers stay. To protected mode the same with selectors (EBX the
// new ESP, EDI the new EIP for a 32-bit client).
void rawSwitchToReal(const ProtectedRegisters& p) {
    writeCr0(readCr0() & ~1u);
    loadSegment(Segment::Ds, uint16_t(p.eax));
    loadSegment(Segment::Es, uint16_t(p.ecx));
    loadSegment(Segment::Ss, uint16_t(p.edx));
    loadSegment(Segment::Fs, 0);
    loadSegment(Segment::Gs, 0);
    ProtectedRegisters next = p;
    next.esp = p.ebx & 0xFFFF;
    writeGeneralRegisters(next);
    loadSegment(Segment::Cs, uint16_t(p.esi));
    writeInstructionPointer(p.edi & 0xFFFF);
}

void rawSwitchToProtected(Registers& r) {
    DpmiClient* client = currentClient();
    if (!client) {
        faultCpu("Raw switch to protected mode with no client");
        return;
    }
    ProtectedRegisters p;
    readProtectedRegisters(p);
    p.ds = r.ax;
    p.es = r.cx;
    p.ss = r.dx;
    p.fs = 0;
    p.gs = 0;
    p.cs = r.si;
    p.esp = client->big ? readCpuRegister32(Register32::Ebx) : r.bx;
    p.eip = client->big ? readCpuRegister32(Register32::Edi) : r.di;
    enterProtectedMode();
    resumeClient(p);
    keepCpuRegisters();
}

}  // namespace

FarPointer rawSwitchEntry() { return installNativeFarEntry(rawSwitchToProtected); }

FarPointer stateSaveEntry() {
    // The far entry's own RETF does the nothing there is to do.
    return installNativeFarEntry([](Registers&) {});
}

uint32_t rawSwitchToRealOffset() { return RAW_TO_REAL_OFFSET; }
uint32_t stateSaveOffset() { return STATE_SAVE_OFFSET; }

DpmiClient* currentClient() { return clientCount ? &clients[clientCount - 1] : nullptr; }

ProtectedPointer defaultVector(const DpmiClient& client, uint8_t number) {
    return {uint16_t((client.big ? HOST_CODE32 : HOST_CODE16) | 3), uint32_t(number) * STUB_SIZE};
}

uint8_t* clientBytes(const DpmiClient& client, uint16_t selector, uint32_t offset,
                     uint32_t length) {
    if (!client.big) offset &= 0xFFFF;
    return linearBytes(segmentBase(selector) + offset, length);
}

Registers callStructureRegisters(const RealModeCallStructure& s, uint32_t wide[4]) {
    wide[0] = s.eax;
    wide[1] = s.ebx;
    wide[2] = s.ecx;
    wide[3] = s.edx;
    Registers r;
    r.ax = uint16_t(s.eax);
    r.bx = uint16_t(s.ebx);
    r.cx = uint16_t(s.ecx);
    r.dx = uint16_t(s.edx);
    r.si = uint16_t(s.esi);
    r.di = uint16_t(s.edi);
    r.bp = uint16_t(s.ebp);
    r.flags = s.flags;
    r.es = s.es;
    r.ds = s.ds;
    r.ip = s.ip;
    r.cs = s.cs;
    r.sp = s.sp;
    r.ss = s.ss;
    return r;
}

void storeCallStructure(RealModeCallStructure& s, const Registers& r, const uint32_t* wide,
                        bool codeAndStack) {
    auto low = [](uint32_t field, uint16_t value) { return (field & 0xFFFF0000) | value; };
    if (wide) {
        s = RealModeCallStructure{r.di, r.si, r.bp, 0, wide[1], wide[3], wide[2], wide[0],
                                  0, 0, 0, 0, 0, 0, 0, 0, 0};
    } else {
        s.edi = low(s.edi, r.di);
        s.esi = low(s.esi, r.si);
        s.ebp = low(s.ebp, r.bp);
        s.ebx = low(s.ebx, r.bx);
        s.edx = low(s.edx, r.dx);
        s.ecx = low(s.ecx, r.cx);
        s.eax = low(s.eax, r.ax);
    }
    s.flags = r.flags;
    s.es = r.es;
    s.ds = r.ds;
    if (codeAndStack) {
        s.ip = r.ip;
        s.cs = r.cs;
        s.sp = r.sp;
        s.ss = r.ss;
    }
}

Registers realModeRegisters(const ProtectedRegisters& p) {
    Registers r;
    r.ax = uint16_t(p.eax);
    r.bx = uint16_t(p.ebx);
    r.cx = uint16_t(p.ecx);
    r.dx = uint16_t(p.edx);
    r.si = uint16_t(p.esi);
    r.di = uint16_t(p.edi);
    r.bp = uint16_t(p.ebp);
    r.flags = uint16_t(p.eflags);
    return r;
}

void mergeRealModeResults(ProtectedRegisters& p, const Registers& r) {
    auto low = [](uint32_t& wide, uint16_t value) { wide = (wide & 0xFFFF0000) | value; };
    low(p.eax, r.ax);
    low(p.ebx, r.bx);
    low(p.ecx, r.cx);
    low(p.edx, r.dx);
    low(p.esi, r.si);
    low(p.edi, r.di);
    low(p.ebp, r.bp);
    p.eflags = (p.eflags & ~ARITHMETIC_FLAGS) | (r.flags & ARITHMETIC_FLAGS);
}

bool callRealMode(DpmiClient& client, Registers& r, const uint32_t wide[4], RealModeCall kind,
                  uint8_t number, FarPointer target, const uint8_t* stackWords,
                  uint16_t stackWordCount) {
    if (client.realModeStackTop < REAL_MODE_STACK_PIECE) {
        setCarry(r, true);
        return true;
    }
    uint16_t piece = client.realModeStackTop;
    client.realModeStackTop = uint16_t(piece - REAL_MODE_STACK_PIECE);
    CpuState* protectedState = saveCpuState();
    leaveProtectedMode(client.realModeArea);
    if (r.ss == 0 && r.sp == 0) {
        r.ss = client.realModeArea;
        r.sp = piece;
    }
    // Words the client asked to have copied onto the real-mode stack (0300h-0302h).
    for (int i = stackWordCount - 1; i >= 0; --i) {
        r.sp = uint16_t(r.sp - 2);
        std::memcpy(hostAddress(r.ss, r.sp), stackWords + i * 2, 2);
    }
    // The real-mode side sees the whole 32-bit registers and a stack of its own.
    Registers current = r;
    current.cs = client.realModeArea;
    current.ip = 0;
    writeCpuRegisters(current);
    const Register32 ids[4] = {Register32::Eax, Register32::Ebx, Register32::Ecx, Register32::Edx};
    for (int i = 0; i < 4; ++i) writeCpuRegister32(ids[i], wide[i]);
    bool finished = true;
    switch (kind) {
    case RealModeCall::Interrupt: raiseInterrupt(number, r); break;
    case RealModeCall::FarCall: finished = callRealModeCode(target, r, false); break;
    case RealModeCall::FarCallWithFlags: finished = callRealModeCode(target, r, true); break;
    }
    client.realModeStackTop = piece;
    if (unwinding() || !finished || currentClient() != &client) {
        // The program ended while real-mode code ran: its protected mode is gone.
        discardCpuState(protectedState);
        return false;
    }
    restoreCpuState(protectedState);
    return true;
}

void initialiseDpmi(bool enabled) {
    hostEnabled = enabled && cpuSupportsDpmi();
    clientCount = 0;
    // A new boot cleared the memory and the XMS pool: the tables are made again when needed.
    hostBlock = 0;
    hostBlockHandle = 0;
    installNativeFarEntry(modeSwitch);
}

void answerDpmiQuery(Registers& r) {
    if (!hostEnabled) return;
    FarPointer entry = installNativeFarEntry(modeSwitch);
    r.ax = 0;
    r.bx = 0x0001;                       // 32-bit clients welcome
    setLow(r.cx, 0x03);                  // a 386
    r.dx = 0x005A;                       // version 0.90
    r.si = PRIVATE_PARAGRAPHS;
    r.es = entry.segment;
    r.di = entry.offset;
}

bool dpmiClientRunning() { return clientCount > 0; }

bool dpmiInterrupt(uint8_t number) {
    DpmiClient* client = currentClient();
    if (!client) return false;
    ProtectedRegisters p;
    readProtectedRegisters(p);
    if ((p.cs & ~3) == HOST_CODE16 || (p.cs & ~3) == HOST_CODE32) {
        uint32_t at = p.eip - 2;
        if (at == EXCEPTION_RETURN_OFFSET) finishException(*client, p);
        else if (at == CALLBACK_RETURN_OFFSET) returnFromRun();
        else if (at == RAW_TO_REAL_OFFSET) rawSwitchToReal(p);
        else if (at >= IRQ_ENTRY_OFFSET && at < IRQ_ENTRY_OFFSET + 256 * STUB_SIZE) {
            // A hardware interrupt the CPU delivered: the client's handler, with the CPU's
            // frame, or the default handler (the stub's IRET then returns).
            ProtectedPointer vector = client->vectors[number];
            if (!(vector == defaultVector(*client, number))) {
                p.cs = vector.selector;
                p.eip = vector.offset;
                resumeClient(p);
            } else {
                dpmiHardwareInterrupt(number);
            }
        }
        else if (at < 256 * STUB_SIZE && at % STUB_SIZE == 0) defaultInterrupt(*client, number, p);
        else faultCpu(exceptionName(number));
        return true;
    }
    if (!isSoftwareInterrupt(number, p)) {
        exception(*client, number, p);
        return true;
    }
    if (number == 0x31) {
        serveDpmi(*client, p);
        return true;
    }
    if (!(client->vectors[number] == defaultVector(*client, number))) {
        deliverToHandler(*client, p, client->vectors[number]);
        return true;
    }
    defaultInterrupt(*client, number, p);
    return true;
}

void dpmiHardwareInterrupt(uint8_t vector) {
    DpmiClient* client = currentClient();
    if (!client) return;
    ProtectedRegisters p;
    readProtectedRegisters(p);
    if (!(client->vectors[vector] == defaultVector(*client, vector))) {
        deliverToHandler(*client, p, client->vectors[vector]);
        return;
    }
    reflectHardwareInterrupt(*client, vector);
}

// Real-mode callbacks (0303h): a far entry per callback, which real-mode code calls; the
// client's protected-mode procedure runs with DS:(E)SI on the real-mode stack, ES:(E)DI on
// the client's call structure, and returns with IRET; the real-mode side then goes on as the
// structure says (its CS:IP and SS:SP included).
namespace {

struct RealModeCallback {
    uint16_t psp = 0;                  // 0: free
    ProtectedPointer procedure;
    ProtectedPointer structure;
    uint16_t stackSelector = 0;        // the real-mode stack as a selector
    FarPointer entry;
};
RealModeCallback callbacks[MAX_CALLBACKS];

void runCallback(int index, Registers& r) {
    RealModeCallback& callback = callbacks[index];
    DpmiClient* client = currentClient();
    if (!callback.psp || !client || client->exceptionStackTop < 0x400) {
        setCarry(r, true);
        return;
    }
    uint8_t* bytes = clientBytes(*client, callback.structure.selector, callback.structure.offset,
                                 sizeof(RealModeCallStructure));
    if (!bytes) return;
    // The real-mode registers into the structure.
    RealModeCallStructure structure;
    const uint32_t wide[4] = {readCpuRegister32(Register32::Eax), readCpuRegister32(Register32::Ebx),
                              readCpuRegister32(Register32::Ecx), readCpuRegister32(Register32::Edx)};
    storeCallStructure(structure, r, wide, true);
    std::memcpy(bytes, &structure, sizeof structure);
    Descriptor stack;
    readDescriptor(callback.stackSelector, stack);
    setDescriptorBase(stack, linearAddress(r.ss, 0));
    writeDescriptor(callback.stackSelector, stack);

    CpuState* realMode = saveCpuState();
    writeCr0(readCr0() | 1);
    uint32_t top = client->exceptionStackTop;
    client->exceptionStackTop = top - 0x400;
    // An IRET frame on the host's stack that leads back to the host.
    ProtectedRegisters p;
    p.ss = (client->big ? HOST_STACK32 : HOST_STACK16) | 3;
    p.esp = top;
    p.cs = callback.procedure.selector;
    p.eip = callback.procedure.offset;
    p.ds = callback.stackSelector;
    p.esi = r.sp;
    p.es = callback.structure.selector;
    p.edi = callback.structure.offset;
    pushClient(p, 0x0002, client->big);
    pushClient(p, (client->big ? HOST_CODE32 : HOST_CODE16) | 3, client->big);
    pushClient(p, CALLBACK_RETURN_OFFSET, client->big);
    prepareLoader(*client, p);
    Registers start;
    start.cs = HOST_LOADER;
    start.ip = uint16_t(LOADER_OFFSET);
    start.ss = client->realModeArea;
    start.sp = LOADER_FRAME;
    start.flags = 0x0002;
    RunEnd end = runCpu(start);
    client->exceptionStackTop = top;
    if (end != RunEnd::Returned || unwinding()) {
        discardCpuState(realMode);
        return;
    }
    restoreCpuState(realMode);
    // The real-mode side goes on as the structure now says.
    bytes = clientBytes(*client, callback.structure.selector, callback.structure.offset,
                        sizeof(RealModeCallStructure));
    if (!bytes) return;
    std::memcpy(&structure, bytes, sizeof structure);
    uint32_t back[4];
    writeCpuRegisters(callStructureRegisters(structure, back));
    const Register32 ids[4] = {Register32::Eax, Register32::Ebx, Register32::Ecx, Register32::Edx};
    for (int i = 0; i < 4; ++i) writeCpuRegister32(ids[i], back[i]);
    keepCpuRegisters();
}

template <int N>
void callbackEntry(Registers& r) {
    runCallback(N, r);
}

template <int... N>
constexpr std::array<NativeHandler, sizeof...(N)> callbackEntries(std::integer_sequence<int, N...>) {
    return {callbackEntry<N>...};
}
constexpr auto CALLBACK_ENTRIES = callbackEntries(std::make_integer_sequence<int, MAX_CALLBACKS>());

}  // namespace

bool allocateRealModeCallback(DpmiClient& client, ProtectedPointer procedure,
                              ProtectedPointer structure, FarPointer& entry) {
    for (int i = 0; i < MAX_CALLBACKS; ++i) {
        RealModeCallback& callback = callbacks[i];
        if (callback.psp) continue;
        uint16_t stack = newSelector(client, 0, 0xFFFF, ACCESS_DATA, false);
        FarPointer at = installNativeFarEntry(CALLBACK_ENTRIES[i]);
        if (!stack || !at.segment) return false;
        callback = {client.psp, procedure, structure, stack, at};
        entry = at;
        return true;
    }
    return false;
}

bool freeRealModeCallback(FarPointer entry) {
    for (RealModeCallback& callback : callbacks)
        if (callback.psp && callback.entry == entry) {
            freeDescriptor(callback.stackSelector);
            callback = {};
            return true;
        }
    return false;
}

void endDpmiClient(uint16_t psp) {
    int index = clientCount - 1;
    while (index >= 0 && clients[index].psp != psp) --index;
    if (index < 0) return;
    DpmiClient& client = clients[index];
    freeDescriptorsOwnedBy(psp);
    for (RealModeCallback& callback : callbacks)
        if (callback.psp == psp) callback = {};
    for (uint16_t handle : client.memoryHandles)
        if (handle) freeExtendedBlock(handle);
    if (client.savedEnvironment) writeWord(psp, PSP_ENVIRONMENT, client.savedEnvironment);
    bool innermost = index == clientCount - 1;
    clientCount = index;
    if (innermost && cpuInProtectedMode()) leaveProtectedMode(psp);
}

}  // namespace kernel


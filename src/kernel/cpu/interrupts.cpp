// The vector table and the ROM stubs behind it: serving an INT executed by a program (native
// handlers directly, hooked vectors through a real interrupt frame), a stub reached by a
// program chaining to the old vector, and interrupts raised from native code.
#include "kernel/cpu/interrupts.h"

#include <cstring>

#include "kernel/console/console.h"
#include "kernel/cpu/cpu.h"
#include "kernel/cpu/timer.h"
#include "kernel/memory/extended_memory.h"
#include "kernel/process/exec.h"
#include "kernel/services/native_services.h"

namespace kernel {

namespace {

NativeHandler handlers[ROM_STUB_COUNT] = {};
RegisterNeeds handlerNeeds[ROM_STUB_COUNT] = {};
RegisterOnlyCall handlerRegisterOnly[ROM_STUB_COUNT] = {};
uint16_t handlerCount = 0;

// The stack native code's interrupts use while no program runs; each nested raise takes the
// next piece below.
uint16_t romStackPointer = ROM_STACK_TOP;

NativeHandler farHandlers[ROM_FAR_ENTRY_COUNT] = {};
bool registersKept = false;
uint16_t farHandlerCount = 0;

constexpr uint32_t stubBase() { return linearAddress(ROM_SEGMENT, ROM_STUB_OFFSET); }
constexpr uint32_t farEntryBase() { return linearAddress(ROM_SEGMENT, ROM_FAR_ENTRY_OFFSET); }
constexpr uint32_t FAR_ENTRY_MARKER_AT = 5;   // the INT marker after the jump and the NOPs
constexpr uint32_t sentinelAddress() { return linearAddress(ROM_SEGMENT, ROM_SENTINEL_OFFSET); }
constexpr uint16_t FREE_ROM_OFFSET = ROM_CONSTANT_OFFSET + 16;
constexpr uint32_t freeRomBegin() { return linearAddress(ROM_SEGMENT, FREE_ROM_OFFSET); }
constexpr uint32_t freeRomEnd() { return linearAddress(ROM_SEGMENT, ROM_STACK_BOTTOM); }

void writeStub(uint16_t offset, uint8_t marker) {
    uint8_t* p = hostAddress(ROM_SEGMENT, offset);
    p[0] = 0xCD;   // INT marker: the engine's hook serves it
    p[1] = marker;
    p[2] = 0xCF;   // IRET back to whoever reached the stub
    p[3] = 0x90;
}

void writeFarEntry(uint16_t slot) {
    uint8_t* p = hostAddress(ROM_SEGMENT, uint16_t(ROM_FAR_ENTRY_OFFSET + slot * ROM_FAR_ENTRY_SIZE));
    const uint8_t code[ROM_FAR_ENTRY_SIZE] = {0xEB, 0x03, 0x90, 0x90, 0x90,   // jmp short +3; nops
                                              0xCD, uint8_t(slot), 0xCB};      // marker; retf
    for (uint16_t i = 0; i < ROM_FAR_ENTRY_SIZE; ++i) p[i] = code[i];
}

// A far entry's marker at `instruction`: its handler, or nullptr.
NativeHandler farEntryAt(uint32_t instruction) {
    if (instruction < farEntryBase()) return nullptr;
    uint32_t relative = instruction - farEntryBase();
    if (relative % ROM_FAR_ENTRY_SIZE != FAR_ENTRY_MARKER_AT) return nullptr;
    uint32_t slot = relative / ROM_FAR_ENTRY_SIZE;
    return slot < farHandlerCount && memory[instruction] == 0xCD ? farHandlers[slot] : nullptr;
}

void push(Registers& r, uint16_t value) {
    r.sp = uint16_t(r.sp - 2);
    writeWord(r.ss, r.sp, value);
}

// Runs the handler at `target` in the CPU with an interrupt frame (or, without
// `interruptFrame`, a far-call frame) returning to the sentinel. True when it came back there;
// `farReturn` when it popped only CS:IP (RETF).
bool runHandler(FarPointer target, Registers& registers, bool& farReturn,
                bool interruptFrame = true) {
    farReturn = false;
    CpuState* saved = cpuDepth() > 0 ? saveCpuState() : nullptr;
    Registers r = registers;
    uint16_t romPiece = 0;
    if (r.ss == 0 && r.sp == 0) {
        if (cpuDepth() > 0) {
            Registers current;
            readCpuRegisters(current);
            r.ss = current.ss;
            r.sp = uint16_t(current.sp - 16);
        } else {
            romPiece = 0x400;
            r.ss = ROM_SEGMENT;
            r.sp = romStackPointer;
            romStackPointer = uint16_t(romStackPointer - romPiece);
        }
    }
    if (interruptFrame) push(r, r.flags);
    push(r, ROM_SEGMENT);
    push(r, ROM_SENTINEL_OFFSET);
    uint16_t frame = r.sp;
    r.flags &= uint16_t(~(FLAG_INTERRUPT | 0x0100));
    r.cs = target.segment;
    r.ip = target.offset;
    RunEnd end = runCpu(r);
    romStackPointer = uint16_t(romStackPointer + romPiece);
    restoreCpuState(saved);
    if (end != RunEnd::Returned) return false;
    farReturn = r.sp == uint16_t(frame + 4);
    r.ss = registers.ss;
    r.sp = registers.sp;
    r.cs = registers.cs;
    r.ip = registers.ip;
    registers = r;
    return true;
}

// Default handlers of vectors nobody else serves.
void ignoreInterrupt(Registers&) {}
void defaultBreak(Registers& r) { setCarry(r, true); }        // end the program
void defaultCriticalError(Registers& r) { setLow(r.ax, 3); }  // Fail
void absoluteDisk(Registers& r) { failWith(r, 0x8002); }      // drive not ready
void fastConsoleOutput(Registers& r) { screenWriteChar(low(r.ax)); }
void divideError(Registers&) {
    static const char text[] = "\r\nDivide overflow\r\n";
    screenWrite(reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
    terminateProgram(EXIT_CODE_CRASHED, EXIT_CRITICAL_ERROR);
}
void multiplex(Registers& r) { int2f(r); }
RegisterSet callNeeds(uint16_t) { return CALL_REGISTERS; }

struct DefaultVector {
    uint8_t number;
    NativeHandler handler;
    RegisterNeeds needs = nullptr;
    RegisterOnlyCall registerOnly = nullptr;
};
// Vectors the kernel serves at boot; every other vector points at a stub that only returns.
// A vector some other part set before (INT 24h by the critical-error layer) is kept.
constexpr DefaultVector DEFAULT_VECTORS[] = {
    {0x00, divideError},
    {0x10, int10, biosNeeds},
    {0x11, int11, biosNeeds},
    {0x12, int12, biosNeeds},
    {0x15, int15, callNeeds},
    {0x16, int16, biosNeeds},
    {0x1A, int1a, biosNeeds, int1aRegisterOnly},
    {0x20, int20},
    {0x21, int21, int21Needs, int21RegisterOnly},
    {0x22, int22},
    {0x23, defaultBreak},
    {0x24, defaultCriticalError},
    {0x25, absoluteDisk},
    {0x26, absoluteDisk},
    {0x27, int27},
    {0x29, fastConsoleOutput, biosNeeds},
    {0x2F, multiplex, callNeeds},
};

}  // namespace

FarPointer installNativeHandler(NativeHandler handler, RegisterNeeds needs,
                               RegisterOnlyCall registerOnly) {
    // Slots outlive a new boot (which clears the memory), so the stub is written every time.
    for (uint16_t i = 0; i < handlerCount; ++i)
        if (handlers[i] == handler) {
            uint16_t offset = uint16_t(ROM_STUB_OFFSET + i * ROM_STUB_SIZE);
            writeStub(offset, uint8_t(i));
            if (registerOnly) handlerRegisterOnly[i] = registerOnly;
            return {ROM_SEGMENT, offset};
        }
    if (handlerCount >= ROM_STUB_COUNT || !handler) return {0, 0};
    uint16_t slot = handlerCount++;
    handlers[slot] = handler;
    handlerNeeds[slot] = needs;
    handlerRegisterOnly[slot] = registerOnly;
    uint16_t offset = uint16_t(ROM_STUB_OFFSET + slot * ROM_STUB_SIZE);
    writeStub(offset, uint8_t(slot));
    invalidateCode(linearAddress(ROM_SEGMENT, offset), linearAddress(ROM_SEGMENT, offset) + 4);
    return {ROM_SEGMENT, offset};
}

namespace {

// The slot of the native stub at `target`, or -1 when it is none.
int nativeSlotAt(FarPointer target) {
    if (target.segment != ROM_SEGMENT || target.offset < ROM_STUB_OFFSET) return -1;
    uint16_t relative = uint16_t(target.offset - ROM_STUB_OFFSET);
    if (relative % ROM_STUB_SIZE || relative / ROM_STUB_SIZE >= handlerCount) return -1;
    return relative / ROM_STUB_SIZE;
}

}  // namespace

NativeHandler nativeHandlerAt(FarPointer target) {
    int slot = nativeSlotAt(target);
    return slot < 0 ? nullptr : handlers[slot];
}

FarPointer installNativeFarEntry(NativeHandler handler) {
    uint16_t slot = 0;
    while (slot < farHandlerCount && farHandlers[slot] != handler) ++slot;
    if (slot == farHandlerCount) {
        if (farHandlerCount >= ROM_FAR_ENTRY_COUNT || !handler) return {0, 0};
        farHandlers[farHandlerCount++] = handler;
    }
    // Slots outlive a new boot (which clears the memory), so the code is written every time.
    writeFarEntry(slot);
    uint16_t offset = uint16_t(ROM_FAR_ENTRY_OFFSET + slot * ROM_FAR_ENTRY_SIZE);
    invalidateCode(linearAddress(ROM_SEGMENT, offset),
                   linearAddress(ROM_SEGMENT, offset) + ROM_FAR_ENTRY_SIZE);
    return {ROM_SEGMENT, offset};
}

void keepCpuRegisters() { registersKept = true; }

FarPointer getVector(uint8_t number) { return readFarPointer(0, uint16_t(number * 4)); }
void setVector(uint8_t number, FarPointer target) {
    writeFarPointer(0, uint16_t(number * 4), target);
}

namespace {

// Runs the native handler in `slot` on the running code's registers: reads what it needs,
// writes back what it changed. `frameFlags` (a chained call) takes the flags from the
// caller's interrupt frame and gives the answer's flags back there for the stub's IRET.
void serveNative(uint16_t slot, Registers& r, RegisterSet loaded, bool frameFlags) {
    RegisterSet needs = ALL_REGISTERS;
    if (RegisterNeeds wanted = handlerNeeds[slot]) {
        if (!(loaded & REG_AX)) readCpuRegisters(r, REG_AX);
        loaded |= REG_AX;
        needs = wanted(r.ax) | REG_AX | REG_FLAGS;
    }
    if (frameFlags) needs |= REG_SS | REG_SP;
    readCpuRegisters(r, RegisterSet(needs & ~loaded));
    Registers before = r;
    uint16_t ss = r.ss, sp = r.sp;
    if (frameFlags) r.flags = before.flags = readWord(ss, uint16_t(sp + 4));
    handlers[slot](r);
    if (unwinding()) return;
    if (frameFlags) {
        writeWord(ss, uint16_t(sp + 4), r.flags);
        r.flags = before.flags;
    }
    writeChangedCpuRegisters(r, before);
}

}  // namespace

void serviceCpuInterrupt(uint8_t number, Registers& r) {
    uint32_t instruction = linearAddress(r.cs, uint16_t(r.ip - 2));
    if (NativeHandler handler = farEntryAt(instruction)) {
        readCpuRegisters(r);
        Registers before = r;
        registersKept = false;
        handler(r);
        if (!unwinding() && !registersKept) writeChangedCpuRegisters(r, before);
        registersKept = false;
        return;
    }
    // The free ROM is filled with INT3: code reaching it is a wild jump.
    uint32_t breakpoint = linearAddress(r.cs, uint16_t(r.ip - 1));
    if (number == 3 && breakpoint >= freeRomBegin() && breakpoint < freeRomEnd()) {
        faultCpu("Jump into the system ROM");
        return;
    }
    if (instruction >= stubBase() && instruction <= sentinelAddress() &&
        memory[instruction] == 0xCD) {
        if (instruction == sentinelAddress()) {
            returnFromRun();
            return;
        }
        uint32_t relative = instruction - stubBase();
        if (relative % ROM_STUB_SIZE || !handlers[relative / ROM_STUB_SIZE]) {
            faultCpu("Jump into the system ROM");
            return;
        }
        // Reached through a frame (a chained call): the caller's flags are in it.
        serveNative(uint16_t(relative / ROM_STUB_SIZE), r, REG_CS | REG_IP, true);
        return;
    }
    FarPointer vector = getVector(number);
    if (nativeHandlerAt(vector)) {
        serveNative(uint16_t((vector.offset - ROM_STUB_OFFSET) / ROM_STUB_SIZE), r,
                    REG_CS | REG_IP, false);
        return;
    }
    // A hooked vector: a real interrupt frame, then the program's handler.
    readCpuRegisters(r, REG_SS | REG_SP | REG_FLAGS);
    Registers before = r;
    enterInterruptHandler(r, vector);
    writeChangedCpuRegisters(r, before);
}

bool serviceRegisterOnlyInterrupt(uint8_t number, Registers& r) {
    // An INT inside the ROM is a marker (a stub, a far entry, the sentinel): the full path's.
    uint32_t instruction = linearAddress(r.cs, uint16_t(r.ip - 2));
    if (instruction >= linearAddress(ROM_SEGMENT, 0) && instruction < ONE_MEGABYTE) return false;
    int slot = nativeSlotAt(getVector(number));
    if (slot < 0 || !handlerRegisterOnly[slot] || !handlerRegisterOnly[slot](r.ax)) return false;
    handlers[slot](r);
    return true;
}

void enterInterruptHandler(Registers& r, FarPointer handler) {
    push(r, r.flags);
    push(r, r.cs);
    push(r, r.ip);
    r.flags &= uint16_t(~(FLAG_INTERRUPT | 0x0100));
    r.cs = handler.segment;
    r.ip = handler.offset;
}

bool raiseInterrupt(uint8_t number, Registers& registers) {
    FarPointer vector = getVector(number);
    if (NativeHandler handler = nativeHandlerAt(vector)) {
        handler(registers);
        return true;
    }
    bool farReturn;
    return runHandler(vector, registers, farReturn);
}

void restoreKernelVector(uint8_t number) {
    NativeHandler handler = ignoreInterrupt;
    for (const DefaultVector& entry : DEFAULT_VECTORS)
        if (entry.number == number) handler = entry.handler;
    setVector(number, installNativeHandler(handler));
}

bool callRealModeCode(FarPointer target, Registers& registers, bool interruptFrame) {
    bool farReturn = false;
    return runHandler(target, registers, farReturn, interruptFrame);
}

bool raiseBreakInterrupt() {
    Registers r;
    if (cpuDepth() > 0) {
        readCpuRegisters(r);
        r.ss = 0;
        r.sp = 0;
    }
    FarPointer vector = getVector(0x23);
    if (NativeHandler handler = nativeHandlerAt(vector)) {
        handler(r);
        return carry(r);
    }
    bool farReturn = false;
    if (!runHandler(vector, r, farReturn)) return unwinding();
    return farReturn && carry(r);
}

bool initialiseInterrupts() {
    // A new boot: nothing the engine translated from the memory before holds any more.
    invalidateCode(0, MEMORY_SIZE);
    writeStub(ROM_SENTINEL_OFFSET, 0xFF);
    std::memset(hostAddress(ROM_SEGMENT, FREE_ROM_OFFSET), 0xCC, ROM_STACK_BOTTOM - FREE_ROM_OFFSET);
    for (uint16_t i = 0; i < handlerCount; ++i)
        writeStub(uint16_t(ROM_STUB_OFFSET + i * ROM_STUB_SIZE), uint8_t(i));
    for (uint16_t i = 0; i < farHandlerCount; ++i) writeFarEntry(i);
    NativeHandler none = ignoreInterrupt;
    FarPointer ignore = installNativeHandler(none);
    for (int n = 0; n < 256; ++n)
        if (getVector(uint8_t(n)) == FarPointer{0, 0}) setVector(uint8_t(n), ignore);
    for (const DefaultVector& entry : DEFAULT_VECTORS) {
        FarPointer current = getVector(entry.number);
        if (current == ignore)
            setVector(entry.number,
                      installNativeHandler(entry.handler, entry.needs, entry.registerOnly));
    }
    installBiosRom();
    resetPit();
    initialiseExec();
    return true;
}

}  // namespace kernel

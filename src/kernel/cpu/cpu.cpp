// The CPU engine: Unicorn over the kernel's memory, starting every run in real mode. INT
// instructions are caught by one interrupt hook and served through the vector table (in
// protected mode, through the program's IDT); no code hook is installed, so straight code
// runs untraced. In real mode the timer interrupt is taken at service calls, HLT, and through
// a block hook that is on only while a program may need it; in protected mode the CPU takes
// it through the IDT itself, at the request the timer's thread raises.
#include "kernel/cpu/cpu.h"

#include <sys/mman.h>
#include <unicorn/unicorn.h>
#include <unistd.h>

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "kernel/clock/clock.h"
#include "kernel/console/console.h"
#include "kernel/console/terminal.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/dpmi/dpmi.h"
#include "kernel/cpu/ports.h"
#include "kernel/cpu/protected_mode.h"
#include "kernel/cpu/timer.h"
#include "kernel/machine.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/extended_memory.h"
#include "kernel/process/exec.h"

namespace kernel {

struct CpuState {
    uc_context* context = nullptr;
};

namespace {

uc_engine* engine = nullptr;

constexpr uint32_t CODE_BUFFER_SIZE = 8u << 20;

// One entry per active run; Unicorn allows 64 nested starts, keep a margin for raises.
constexpr int MAX_DEPTH = 48;

struct RunLevel {
    RunEnd end = RunEnd::Stopped;
    bool ended = false;
    bool emulating = false;   // inside this level's uc_emu_start (a stop reaches it)
    sigjmp_buf escape = {};   // where a fault inside the engine's own code comes back to
};
// Constant-initialised, so that a run that starts no program never touches its pages.
constinit RunLevel levels[MAX_DEPTH + 1];
int depth = 0;
int unwindLevel = MAX_DEPTH + 1;

// The engine guard: a SIGSEGV or SIGBUS while the engine's own code runs (translated code or
// the engine's helpers, not our hooks) ends the program, as other program faults do, and the
// engine is put aside for a fresh one. Faults in our own code go on to the handler from before.
// Per thread: only the thread that runs the engine may jump back into its run.
thread_local volatile sig_atomic_t insideEngine = 0;
bool engineFailed = false;   // the engine faulted; no more code runs in it
struct sigaction previousFaultActions[2];
constexpr int ENGINE_FAULT_SIGNALS[2] = {SIGSEGV, SIGBUS};

// Our hook callbacks run outside the guard: a fault in them is the shell's, and is reported.
struct OutsideEngine {
    sig_atomic_t was = insideEngine;
    OutsideEngine() { insideEngine = 0; }
    ~OutsideEngine() { insideEngine = was; }
};

constexpr uint32_t CR0_PE = 0x01, CR0_ET = 0x10;

volatile sig_atomic_t breakRequested = 0;
// Another thread asked for a stop (the screen's ticks); emulatingNow says when one reaches code.
std::atomic<bool> attentionRequested{false};
std::atomic<int> emulatingNow{0};

// Whether a stop of ours reached the run that just ended: then a byte F4h before IP may be
// part of the instruction there, not a HLT.
std::atomic<bool> stopRequested{false};

void requestStop(uc_engine* uc) {
    stopRequested.store(true, std::memory_order_relaxed);
    uc_emu_stop(uc);
}

struct sigaction previousSigint;

const char* faultText = nullptr;
// Where a fault happened: CS and the offset in it, with as many digits as the segment's
// offsets have (EIP in 32-bit protected-mode code, IP elsewhere).
struct CodeAddress {
    uint16_t cs = 0;
    uint32_t offset = 0;
    bool wide = false;
};
bool faultPlaced = false;   // faultAt holds where it happened
CodeAddress faultAt;

CodeAddress currentCodeAddress() {
    CodeAddress at;
    uc_reg_read(engine, UC_X86_REG_CS, &at.cs);
    if (!inProtectedMode(engine)) {
        uint16_t ip = 0;
        uc_reg_read(engine, UC_X86_REG_IP, &ip);
        at.offset = ip;
        return at;
    }
    uc_reg_read(engine, UC_X86_REG_EIP, &at.offset);
    at.wide = at.offset > 0xFFFF || protectedModeCodeIs32(engine);
    return at;
}

// The engine's register for each field of Registers, in the order of RegisterSet's bits.
constexpr int REGISTER_COUNT = 14;
constexpr int REGISTER_IDS[REGISTER_COUNT] = {
    UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI, UC_X86_REG_DI,
    UC_X86_REG_BP, UC_X86_REG_SP, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS, UC_X86_REG_CS,
    UC_X86_REG_IP, UC_X86_REG_FLAGS};
uint16_t Registers::*const REGISTER_FIELDS[REGISTER_COUNT] = {
    &Registers::ax, &Registers::bx, &Registers::cx, &Registers::dx, &Registers::si,
    &Registers::di, &Registers::bp, &Registers::sp, &Registers::ds, &Registers::es,
    &Registers::ss, &Registers::cs, &Registers::ip, &Registers::flags};

// Protected mode set up by the program itself, not by the built-in DPMI host.
bool inOwnProtectedMode() { return cpuInProtectedMode() && !dpmiClientRunning(); }

// The CPU shut down during the run that just ended (an exception it could not deliver: the
// program's IDT had no way to take it).
bool tripleFaulted() {
#ifdef KELVASH_ENGINE_FROM_SOURCE
    return uc_x86_take_triple_fault(engine);
#else
    return false;
#endif
}

// A program that ended inside a protected mode of its own (a fault, Ctrl-Break) left the CPU
// there, maybe with its paging; the shell and the next program go on in real mode with the
// vector table at 0, as after a reset.
void leaveOwnProtectedMode() {
    if (!inOwnProtectedMode()) return;
    uint64_t cr0 = readCr0() & ~0x80000001u;   // paging and protection off
    uc_reg_write(engine, UC_X86_REG_CR0, &cr0);
    uc_x86_mmr vectors = {0, 0, 0x3FF, 0};
    uc_reg_write(engine, UC_X86_REG_IDTR, &vectors);
    uint16_t zero = 0;
    for (int id : {UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_FS, UC_X86_REG_GS, UC_X86_REG_SS,
                   UC_X86_REG_CS})
        uc_reg_write(engine, id, &zero);
}

void endLevel(RunEnd end) {
    if (depth == 0) return;
    RunLevel& level = levels[depth];
    if (!level.ended) {
        level.ended = true;
        level.end = end;
    }
    if (level.emulating) requestStop(engine);
}

void placeFault(const char* what) {
    faultPlaced = true;
    faultAt = currentCodeAddress();
    faultText = what;
    endLevel(RunEnd::Fault);
}

// An interrupt or exception of a program in a protected mode of its own: through its IDT, by
// our gate delivery or, where a gate needs a privilege change or a task switch, the engine's;
// a program whose IDT cannot take it is ended.
void deliverInOwnProtectedMode(uc_engine* uc, uint8_t vector) {
    const char* why = nullptr;
    bool engineDelivers = false;
    if (deliverProtectedModeInterrupt(uc, vector, true, why, &engineDelivers)) return;
#ifdef KELVASH_ENGINE_FROM_SOURCE
    if (engineDelivers) {
        uc_x86_deliver_interrupt(uc);
        return;
    }
#endif
    placeFault(why);
}

// The timer watch (real mode): a block hook through which a due timer interrupt stops the
// engine at the start of a block, where its IP is exact and the kernel can enter the
// handler. A block hook slows tight loops, so the watch is on only while a program may need
// the interrupt between two service calls: from its start for a short while, and as long as
// INT 08h or INT 1Ch is hooked.
constexpr int64_t WATCH_GRACE = 100000000;   // ns a program is watched after its start
std::atomic<bool> timerDue{false};
uc_hook watchHook = 0;
bool watchWanted = false;   // a service call found the vectors hooked
int64_t watchSince = 0;
// IRQ 0 in protected mode: the timer's thread raises the request as the interrupt line
// would be, and the CPU takes it where the program's IF allows, between two blocks, through
// the IDT: the program's own (with its gates' privilege changes and task switches) or the
// DPMI host's (whose gates lead to the client's handler or the reflection to real mode). No
// stop is needed, so 32-bit code runs on at full speed. The controller is asked at the
// CPU's acknowledge, on the CPU's thread; in real mode it answers "none", the ticks there
// being taken as above.
int acknowledgeInterrupt(uc_engine* uc, void*) {
    OutsideEngine outside;
    if (!inProtectedMode(uc) || !timerInterruptWaiting()) return -1;
    return acceptTimerInterrupt();
}

// The engine whose interrupt line the timer's thread raises (none while it is replaced).
std::atomic<uc_engine*> lineEngine{nullptr};

void wakeForTimer() {
    timerDue = true;
#ifdef KELVASH_ENGINE_FROM_SOURCE
    if (uc_engine* uc = lineEngine.load()) uc_x86_raise_irq(uc, 0);
#endif
}

// The clock's ticker and the timer's thread cost a short program more than its whole run (a
// new thread, and each one at the process's exit, waits for the host's scheduler), so they
// start only once a program has run for a moment, or at once when it waits for an interrupt.
// Until then no tick can be due: the BIOS ticks and IRQ 0 follow the clock from their start.
constexpr int64_t THREADS_AFTER = 2000000;   // ns of a program's run
bool machineThreadsPending = false;
int64_t programRunSince = 0;
uint32_t blocksSinceCheck = 0;

void startMachineThreads() {
    if (!machineThreadsPending) return;
    machineThreadsPending = false;
    startClockTicker();   // programs poll the BIOS ticks
    startTimerThread();
}

void startMachineThreadsWhenDue() {
    if (machineThreadsPending && monotonicNanoseconds() - programRunSince >= THREADS_AFTER)
        startMachineThreads();
}

// Not in protected mode: the interrupt is the CPU's there.
void onBlock(uc_engine* uc, uint64_t, uint32_t, void*) {
    OutsideEngine outside;
    if (machineThreadsPending && (++blocksSinceCheck & 1023) == 0) startMachineThreadsWhenDue();
    if (timerDue.load(std::memory_order_relaxed) && !cpuInProtectedMode()) requestStop(uc);
}

// Blocks translated before carry the hook's call or lack it: `flush` drops them (a program
// just loaded has none yet).
void setTimerWatch(bool on, bool flush) {
    if (on == (watchHook != 0)) return;
    if (on) {
        uc_hook_add(engine, &watchHook, UC_HOOK_BLOCK, (void*)onBlock, nullptr, 1, 0);
        watchSince = monotonicNanoseconds();
    } else {
        uc_hook_del(engine, watchHook);
        watchHook = 0;
    }
    if (flush) invalidateCode(0, MEMORY_SIZE);
}

// Between runs of the engine: the watch follows the vectors once the grace time is over.
void updateTimerWatch() {
    startMachineThreadsWhenDue();
    bool hooked = timerVectorsHooked();
    if (hooked || watchWanted) setTimerWatch(true, true);
    else if (watchHook && monotonicNanoseconds() - watchSince > WATCH_GRACE)
        setTimerWatch(false, true);
    watchWanted = false;
}

void takeTimerInterrupt();

// In protected mode every interrupt and exception goes through the program's IDT. A waiting
// timer interrupt is taken after a service, as it would have come during it.
void onInterrupt(uc_engine* uc, uint32_t number, void*) {
    OutsideEngine outside;
    startMachineThreadsWhenDue();
    if (inProtectedMode(uc)) {
        // A client of the built-in DPMI host is served by it; a program in a protected mode of
        // its own gets delivery through its own IDT (the engine's own where a gate needs what
        // ours does not do: a privilege change or a task gate).
        if (dpmiInterrupt(uint8_t(number))) {
            if (unwinding()) requestStop(uc);
            else if (!watchHook && timerVectorsHooked()) {   // for its real-mode side
                watchWanted = true;
                requestStop(uc);
            }
            return;
        }
        deliverInOwnProtectedMode(uc, uint8_t(number));
        return;
    }
    Registers r;
    readCpuRegisters(r, REG_CS | REG_IP);
    serviceCpuInterrupt(uint8_t(number), r);
    if (unwinding()) {
        requestStop(uc);
        return;
    }
    if (timerInterruptWaiting()) takeTimerInterrupt();
    if (!watchHook && timerVectorsHooked()) {
        watchWanted = true;
        requestStop(uc);
    }
}

#ifdef KELVASH_ENGINE_FROM_SOURCE
// A real-mode INT offered first from inside the translated code: register-only calls are
// answered there, without the engine's exception, its way back to the main loop and the
// register traffic of the hook. Whatever else is due at a service call (a waiting timer
// interrupt, which the hook takes after the service; the timer watch for a program that has
// hooked the timer; an unwind) sends the call to onInterrupt.
bool registerOnlyInterrupts = true;
// The engine puts the registers here and takes the answer from here: the service works on
// them in place (copying them costs more than some services).
Registers interruptRegisters;
static_assert(sizeof(Registers) == sizeof(uc_x86_int_regs) &&
              offsetof(Registers, ds) == offsetof(uc_x86_int_regs, ds) &&
              offsetof(Registers, flags) == offsetof(uc_x86_int_regs, flags));

bool onFastInterrupt(uc_engine*, uint32_t number, void*) {
    OutsideEngine outside;
    if (!registerOnlyInterrupts) return false;
    startMachineThreadsWhenDue();
    if (unwinding() || timerInterruptWaiting() || (!watchHook && timerVectorsHooked()))
        return false;
    return serviceRegisterOnlyInterrupt(uint8_t(number), interruptRegisters);
}
#endif

// Handled here rather than as the engine's error, which would end every nested run at once.
bool onInvalidInstruction(uc_engine* uc, void*) {
    OutsideEngine outside;
    if (inProtectedMode(uc)) {
        // A DPMI client's invalid opcode is an exception its host deals with; a program in a
        // protected mode of its own takes it through its IDT, as it takes every other one.
        if (dpmiInterrupt(6)) {
            if (unwinding()) requestStop(uc);
            return true;
        }
        deliverInOwnProtectedMode(uc, 6);
        return true;
    }
    faultPlaced = true;
    faultAt = currentCodeAddress();
    faultText = "Invalid opcode";
    endLevel(RunEnd::Fault);
    return true;
}

// The first 4 KB (vector table, BIOS and DOS data) are mapped without execute permission:
// fetching code there is a wild jump. (No code hook is used for it: with one installed, the
// engine does not bring IP up to date when the timer stops it between blocks.)
bool onWildCode(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void*) {
    OutsideEngine outside;
    faultPlaced = true;
    faultAt = {0, uint16_t(address), false};
    faultText = "Jump into the interrupt vector table";
    endLevel(RunEnd::Fault);
    return false;
}

uint32_t onPortIn(uc_engine*, uint32_t port, int size, void*) {
    OutsideEngine outside;
    return portIn(uint16_t(port), size);
}
void onPortOut(uc_engine*, uint32_t port, int size, uint32_t value, void*) {
    OutsideEngine outside;
    portOut(uint16_t(port), size, value);
}


// A run always starts in real mode, whatever the last program left: a program ended in
// protected mode leaves descriptor caches and modes behind that real-mode code must not see,
// so the CPU goes back to the state it had when the engine was opened.
uc_context* resetState = nullptr;

void leaveProtectedMode() {
    uint32_t cr0 = 0;
    uc_reg_read(engine, UC_X86_REG_CR0, &cr0);
    if ((cr0 & CR0_PE) && resetState) uc_context_restore(engine, resetState);
}

// IRQ 0 taken between two instructions when the program has interrupts on.
void takeTimerInterrupt() {
    if (unwinding() || !timerInterruptWaiting()) return;
    if (inProtectedMode(engine)) {
        raiseHardwareInterrupt(0);   // the CPU takes it as the program's IF allows
        return;
    }
    Registers r;
    readCpuRegisters(r, REG_SS | REG_SP | REG_CS | REG_IP | REG_FLAGS);
    if (!(r.flags & FLAG_INTERRUPT)) return;
    Registers before = r;
    enterInterruptHandler(r, getVector(acceptTimerInterrupt()));
    writeChangedCpuRegisters(r, before);
}

// Where uc_emu_start is to go on: its PC setting takes CS * 16 from the address in every mode.
uint64_t resumeAddress() {
    uint16_t cs = 0;
    uint32_t eip = 0;
    uc_reg_read(engine, UC_X86_REG_CS, &cs);
    uc_reg_read(engine, UC_X86_REG_EIP, &eip);
    return (uint64_t(cs) << 4) + eip;
}

// Whether the engine stopped after a HLT instruction.
bool haltedAt(const Registers& registers) {
    uint32_t at = inProtectedMode(engine) ? protectedModeCodeAddress(engine)
                                          : linearAddress(registers.cs, registers.ip);
    return at > 0 && at <= MEMORY_SIZE && memory[at - 1] == 0xF4;
}

// While code runs, SIGINT also stops the engine so that a program in a tight loop is reached;
// the console's own counting handler (when installed) still sees the signal.
void onSigint(int signal) {
    if (previousSigint.sa_handler != SIG_DFL && previousSigint.sa_handler != SIG_IGN &&
        !(previousSigint.sa_flags & SA_SIGINFO))
        previousSigint.sa_handler(signal);
    breakRequested = 1;
    if (engine && levels[depth].emulating) requestStop(engine);
}

// Ctrl-Break at the point the program was interrupted. True when that ended it.
bool serveHostBreak() {
    bool counted = previousSigint.sa_handler != SIG_DFL && previousSigint.sa_handler != SIG_IGN;
    if (counted) return serveBreakAnywhere();
    return raiseBreakInterrupt() && terminateProgram(0, EXIT_CTRL_BREAK);
}

const char* engineErrorText(uc_err error) {
    switch (error) {
    case UC_ERR_INSN_INVALID: return "Invalid opcode";
    case UC_ERR_READ_UNMAPPED:
    case UC_ERR_WRITE_UNMAPPED:
    case UC_ERR_FETCH_UNMAPPED: return "Memory access beyond the machine's memory";
    default: return uc_strerror(error);
    }
}

void writeAddress(const char* text, CodeAddress at) {
    char line[120];
    int n = snprintf(line, sizeof line, "\r\n%s at %04X:%0*X; the program was ended.\r\n", text,
                     at.cs, at.wide ? 8 : 4, at.offset);
    // Through the console, so that a program's full-screen view keeps it for the screen the
    // shell gets back.
    if (n > 0) consoleOutput(2, reinterpret_cast<const uint8_t*>(line), uint32_t(n));
}

// The fault of the innermost run, where it happened or where the CPU stands: reported once,
// then the program is ended.
void reportFault() {
    writeAddress(faultText ? faultText : "Program fault",
                 faultPlaced ? faultAt : currentCodeAddress());
    faultText = nullptr;
    faultPlaced = false;
    terminateProgram(EXIT_CODE_CRASHED, EXIT_CRITICAL_ERROR);
}

// What is mapped now: the HMA's source and the end of extended memory.
bool mappedA20 = false;
uint32_t mappedTop = 0;

bool mapHighMemory(bool a20) {
    uint8_t* bytes = a20 ? memory + ONE_MEGABYTE : memory;
    if (uc_mem_map_ptr(engine, ONE_MEGABYTE, HIGH_MEMORY_END - ONE_MEGABYTE, UC_PROT_ALL,
                       bytes) != UC_ERR_OK)
        return false;
    mappedA20 = a20;
    return true;
}

bool mapExtendedMemory(uint32_t top) {
    if (top > HIGH_MEMORY_END &&
        uc_mem_map_ptr(engine, HIGH_MEMORY_END, top - HIGH_MEMORY_END, UC_PROT_ALL,
                       memory + HIGH_MEMORY_END) != UC_ERR_OK)
        return false;
    mappedTop = top;
    return true;
}

}  // namespace

void mapCpuMemory() {
    if (!engine) return;
    if (mappedTop != memoryTop()) {
        if (mappedTop > HIGH_MEMORY_END)
            uc_mem_unmap(engine, HIGH_MEMORY_END, mappedTop - HIGH_MEMORY_END);
        mapExtendedMemory(memoryTop());
    }
    setCpuA20(a20Enabled());
}

void setCpuA20(bool enabled) {
    if (!engine || enabled == mappedA20) return;
    uc_mem_unmap(engine, ONE_MEGABYTE, HIGH_MEMORY_END - ONE_MEGABYTE);
    mapHighMemory(enabled);
}

namespace {

const int register32Ids[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX,
                             UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI};

}  // namespace

uint32_t readCpuRegister32(Register32 which) {
    uint32_t value = 0;
    if (engine) uc_reg_read(engine, register32Ids[int(which)], &value);
    return value;
}

void writeCpuRegister32(Register32 which, uint32_t value) {
    if (engine) uc_reg_write(engine, register32Ids[int(which)], &value);
}

namespace {

const int protectedIds[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                            UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP,
                            UC_X86_REG_EIP, UC_X86_REG_EFLAGS};
constexpr int PROTECTED_COUNT = 10;
const int segmentIds[] = {UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS,
                          UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS};

}  // namespace

void readProtectedRegisters(ProtectedRegisters& r) {
    void* values[PROTECTED_COUNT] = {&r.eax, &r.ebx, &r.ecx, &r.edx, &r.esi,
                                     &r.edi, &r.ebp, &r.esp, &r.eip, &r.eflags};
    uc_reg_read_batch(engine, const_cast<int*>(protectedIds), values, PROTECTED_COUNT);
    uint16_t* segments[] = {&r.es, &r.cs, &r.ss, &r.ds, &r.fs, &r.gs};
    for (int i = 0; i < 6; ++i) uc_reg_read(engine, segmentIds[i], segments[i]);
}

void writeGeneralRegisters(const ProtectedRegisters& r) {
    const void* values[PROTECTED_COUNT - 1] = {&r.eax, &r.ebx, &r.ecx, &r.edx, &r.esi,
                                               &r.edi, &r.ebp, &r.esp, &r.eflags};
    const int ids[PROTECTED_COUNT - 1] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX,
                                          UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI,
                                          UC_X86_REG_EBP, UC_X86_REG_ESP, UC_X86_REG_EFLAGS};
    uc_reg_write_batch(engine, const_cast<int*>(ids), const_cast<void* const*>(values),
                       PROTECTED_COUNT - 1);
}

void writeInstructionPointer(uint32_t eip) { uc_reg_write(engine, UC_X86_REG_EIP, &eip); }

bool loadSegment(Segment segment, uint16_t selector) {
    return uc_reg_write(engine, segmentIds[int(segment)], &selector) == UC_ERR_OK;
}

void loadDescriptorTables(const DescriptorTables& tables) {
    uc_x86_mmr gdt = {0, tables.gdtBase, tables.gdtLimit, 0};
    uc_x86_mmr idt = {0, tables.idtBase, tables.idtLimit, 0};
    // The LDT's cached descriptor: present, system type 2.
    uc_x86_mmr ldt = {tables.ldtSelector, tables.ldtBase, tables.ldtLimit, 0x8200};
    uc_reg_write(engine, UC_X86_REG_GDTR, &gdt);
    uc_reg_write(engine, UC_X86_REG_IDTR, &idt);
    uc_reg_write(engine, UC_X86_REG_LDTR, &ldt);
}

uint32_t readCr0() {
    uint64_t value = 0;
    if (engine) uc_reg_read(engine, UC_X86_REG_CR0, &value);
    return uint32_t(value);
}

void writeCr0(uint32_t value) {
    uint64_t wide = value;
    if (engine) uc_reg_write(engine, UC_X86_REG_CR0, &wide);
}

bool cpuInProtectedMode() { return readCr0() & 1; }

bool raiseHardwareInterrupt(uint8_t vector) {
#ifdef KELVASH_ENGINE_FROM_SOURCE
    return engine && uc_x86_raise_irq(engine, vector) == UC_ERR_OK;
#else
    return false;
#endif
}

bool cpuSupportsDpmi() {
#ifdef KELVASH_ENGINE_FROM_SOURCE
    return true;
#else
    return false;
#endif
}

namespace {
void onEngineFault(int signalNumber, siginfo_t* info, void* context) {
    if (insideEngine && depth > 0) {
        insideEngine = 0;
        engineFailed = true;
        // The handler runs with SA_NODEFER, so nothing is left blocked by the jump.
        siglongjmp(levels[depth].escape, 1);
    }
    const struct sigaction& previous =
        previousFaultActions[signalNumber == SIGSEGV ? 0 : 1];
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(signalNumber, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signalNumber);
        return;
    }
    // The default action: the faulting instruction runs again under it (a sent signal is
    // sent again).
    sigaction(signalNumber, &previous, nullptr);
    if (info->si_code <= 0) raise(signalNumber);
}

void guardEngine() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action = {};
    action.sa_sigaction = onEngineFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    for (int i = 0; i < 2; ++i)
        sigaction(ENGINE_FAULT_SIGNALS[i], &action, &previousFaultActions[i]);
}

// A faulted engine's state is past trusting, even to close it: it is left as it is (its
// memory is the kernel's and stays) and the next run opens a fresh one. The saved reset
// state is only our copy. The engines put aside stay listed: kept on purpose, not lost.
std::vector<uc_engine*> failedEngines;

void putFailedEngineAside() {
    failedEngines.push_back(engine);
    lineEngine = nullptr;
    engine = nullptr;
    engineFailed = false;
    if (resetState) uc_context_free(resetState);
    resetState = nullptr;
    watchHook = 0;
    mappedA20 = false;
    mappedTop = 0;
}

// The engine from `at` until a stop, under the guard (engineFailed says it faulted).
uc_err emulate(uint64_t at) {
    if (sigsetjmp(levels[depth].escape, 0) != 0) return UC_ERR_EXCEPTION;
    insideEngine = 1;
    // The end address is one no instruction can be at, so only a stop ends the run.
    uc_err error = uc_emu_start(engine, at, uint64_t(1) << 32, 0, 0);
    insideEngine = 0;
    return error;
}

// The engine does not check its own allocations (it ends the process, or crashes, when one
// fails): under a limit on the address space, room for them is made sure of first.
bool engineRoomAvailable() {
    constexpr size_t ENGINE_ROOM = CODE_BUFFER_SIZE + (4u << 20);
    if (!addressSpaceLimited()) return true;
    void* room = mmap(nullptr, ENGINE_ROOM, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                      -1, 0);
    if (room == MAP_FAILED) return false;
    munmap(room, ENGINE_ROOM);
    return true;
}

}  // namespace

bool initialiseCpu() {
    if (engine) return true;
    if (!engineRoomAvailable()) return false;
    if (uc_open(UC_ARCH_X86, UC_MODE_16, &engine) != UC_ERR_OK) return false;
#ifdef uc_ctl_set_tcg_buffer_size
    // A fixed buffer for translated code, flushed when full: code that rewrites itself for
    // ever would otherwise grow the process without bound.
    uc_ctl_set_tcg_buffer_size(engine, CODE_BUFFER_SIZE);
#endif
    // The first 4 KB are never code (see onWildCode). The engine builds its view of memory
    // once for all four maps instead of once each.
    constexpr uint32_t DATA_PAGE = 0x1000;
#ifdef KELVASH_ENGINE_FROM_SOURCE
    uc_mem_map_begin(engine);
#endif
    bool mapped =
        uc_mem_map_ptr(engine, 0, DATA_PAGE, UC_PROT_READ | UC_PROT_WRITE, memory) ==
            UC_ERR_OK &&
        uc_mem_map_ptr(engine, DATA_PAGE, ONE_MEGABYTE - DATA_PAGE, UC_PROT_ALL,
                       memory + DATA_PAGE) == UC_ERR_OK &&
        mapHighMemory(a20Enabled()) && mapExtendedMemory(memoryTop());
#ifdef KELVASH_ENGINE_FROM_SOURCE
    uc_mem_map_end(engine);
#endif
    if (!mapped) {
        uc_close(engine);
        engine = nullptr;
        return false;
    }
    uc_hook hook;
    uc_hook_add(engine, &hook, UC_HOOK_INTR, (void*)onInterrupt, nullptr, 1, 0);
#ifdef KELVASH_ENGINE_FROM_SOURCE
    uc_x86_set_irq_acknowledge(engine, acknowledgeInterrupt, nullptr);
    uc_x86_set_fast_interrupt(engine, onFastInterrupt,
                              reinterpret_cast<uc_x86_int_regs*>(&interruptRegisters), nullptr);
#endif
    uc_hook_add(engine, &hook, UC_HOOK_INSN_INVALID, (void*)onInvalidInstruction, nullptr, 1, 0);
    uc_hook_add(engine, &hook, UC_HOOK_MEM_FETCH_PROT, (void*)onWildCode, nullptr, 1, 0);
    uc_hook_add(engine, &hook, UC_HOOK_INSN, (void*)onPortIn, nullptr, 1, 0, UC_X86_INS_IN);
    uc_hook_add(engine, &hook, UC_HOOK_INSN, (void*)onPortOut, nullptr, 1, 0, UC_X86_INS_OUT);
    // A 386 or later with its maths coprocessor: CR0 has ET set.
    uint32_t cr0 = CR0_ET;
    uc_reg_write(engine, UC_X86_REG_CR0, &cr0);
    if (uc_context_alloc(engine, &resetState) == UC_ERR_OK) uc_context_save(engine, resetState);
    lineEngine = engine;
    startTimerInterrupts(wakeForTimer);
    guardEngine();
    return true;
}

void readCpuRegisters(Registers& r, RegisterSet which) {
    int ids[REGISTER_COUNT];
    void* values[REGISTER_COUNT];
    int count = 0;
    for (int i = 0; i < REGISTER_COUNT; ++i)
        if (which & (1 << i)) {
            ids[count] = REGISTER_IDS[i];
            values[count++] = &(r.*REGISTER_FIELDS[i]);
        }
    uc_reg_read_batch(engine, ids, values, count);
}

// Writes the fields in `which`; CS before IP, so that a far jump lands where it should.
static void writeRegisterSet(const Registers& r, RegisterSet which) {
    int ids[REGISTER_COUNT];
    void* values[REGISTER_COUNT];
    int count = 0;
    for (int i = 0; i < REGISTER_COUNT; ++i)
        if (which & (1 << i)) {
            ids[count] = REGISTER_IDS[i];
            values[count++] = const_cast<uint16_t*>(&(r.*REGISTER_FIELDS[i]));
        }
    if (count) uc_reg_write_batch(engine, ids, values, count);
}

void writeCpuRegisters(const Registers& r) {
    Registers engineCodePointer;
    readCpuRegisters(engineCodePointer, REG_CS | REG_IP);
    RegisterSet which = ALL_REGISTERS & ~(REG_CS | REG_IP);
    if (engineCodePointer.cs != r.cs) which |= REG_CS | REG_IP;
    if (engineCodePointer.ip != r.ip) which |= REG_IP;
    writeRegisterSet(r, which);
}

void writeChangedCpuRegisters(const Registers& now, const Registers& before) {
    RegisterSet changed = 0;
    for (int i = 0; i < REGISTER_COUNT; ++i)
        if (now.*REGISTER_FIELDS[i] != before.*REGISTER_FIELDS[i]) changed |= RegisterSet(1 << i);
    if (changed & REG_CS) changed |= REG_IP;
    writeRegisterSet(now, changed);
}


RunEnd runCpu(Registers& registers) {
    // The engine is opened when the first code runs: most shell runs start no program, and
    // opening it costs more than the rest of the boot.
    if (!initialiseCpu()) {
        writeAddress("The CPU engine cannot be started", {registers.cs, registers.ip, false});
        terminateProgram(EXIT_CODE_CRASHED, EXIT_CRITICAL_ERROR);
        return RunEnd::Fault;
    }
    if (depth >= MAX_DEPTH) {
        writeAddress("Programs nested too deeply", {registers.cs, registers.ip, false});
        terminateProgram(EXIT_CODE_CRASHED, EXIT_CRITICAL_ERROR);
        return RunEnd::Fault;
    }
    ++depth;
    if (depth == 1) {
        screenBeforeCode();
        if (machineThreadsPending || programRunSince == 0) {   // not started yet
            machineThreadsPending = true;
            programRunSince = monotonicNanoseconds();
        }
        struct sigaction action = {};
        action.sa_handler = onSigint;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previousSigint);
        setBreakSignal(true);
    }
    if (depth == 1) {
        clearTimerInService();
        setTimerWatch(true, false);
    }
    RunEnd end = RunEnd::Stopped;
    bool starting = true;
    for (;;) {
        levels[depth] = RunLevel{};
        if (starting) {
            starting = false;
            // A DPMI client's callback runs in its protected mode on purpose.
            if (!dpmiClientRunning()) leaveProtectedMode();
            uint16_t cs = registers.cs;
            uc_reg_write(engine, UC_X86_REG_CS, &cs);
            writeCpuRegisters(registers);
        }
        timerDue = false;
        updateTimerWatch();
        takeTimerInterrupt();
        levels[depth].emulating = true;
        stopRequested = false;
        ++emulatingNow;
        uc_err error = emulate(resumeAddress());
        --emulatingNow;
        levels[depth].emulating = false;
        if (engineFailed) {
            // Where it was is the last place the engine brought up to date; outer runs, if
            // any, end the same way when they next reach the engine.
            readCpuRegisters(registers);
            faultText = "The CPU engine failed";
            reportFault();
            end = RunEnd::Fault;
            break;
        }
        readCpuRegisters(registers);
        if (error != UC_ERR_OK) {
            // Whatever the engine fails with ends the program, never the shell.
            if (!faultText) faultText = engineErrorText(error);
            reportFault();
            end = RunEnd::Fault;
            break;
        }
        if (levels[depth].ended) {
            end = levels[depth].end;
            if (end == RunEnd::Fault) reportFault();
            break;
        }
        if (unwinding()) break;
        if (breakRequested) {
            // Host SIGINT: Ctrl-Break at the point the program was interrupted.
            breakRequested = 0;
            if (serveHostBreak()) {
                end = RunEnd::Break;
                break;
            }
            if (unwinding()) break;
            continue;
        }
        if (attentionRequested.exchange(false)) {
            screenTick();
            if (unwinding()) break;
            continue;
        }
        if (tripleFaulted()) {
            faultText = "Triple fault (an exception the program's IDT could not take)";
            reportFault();
            end = RunEnd::Fault;
            break;
        }
        // The engine stops on HLT: with interrupts on, the CPU sleeps until the next tick.
        // Any other stop was meant for a run that has ended since.
        if (!haltedAt(registers)) continue;
        if (registers.flags & FLAG_INTERRUPT) {
            startMachineThreads();
            if (!timerInterruptWaiting()) waitForTimerInterrupt();
            continue;
        }
        if (stopRequested) continue;   // stopped after a byte F4h that is no HLT
        faultText = "Halt with interrupts off";
        reportFault();
        end = RunEnd::Fault;
        break;
    }
    if (depth == 1 && engineFailed) {
        putFailedEngineAside();
        sigaction(SIGINT, &previousSigint, nullptr);
        setBreakSignal(false);
    } else if (depth == 1) {
        // Before anything is loaded or invalidated: those take addresses as real mode has them.
        leaveOwnProtectedMode();
        sigaction(SIGINT, &previousSigint, nullptr);
        setBreakSignal(false);
    }
    // The stop that ended this run was not one for the run it returns to (as in the engine).
    if (depth > 1) stopRequested = false;
    --depth;
    return end;
}

void stopCpu() { endLevel(RunEnd::Stopped); }
void setRegisterOnlyInterrupts(bool on) {
#ifdef KELVASH_ENGINE_FROM_SOURCE
    registerOnlyInterrupts = on;
#else
    (void)on;
#endif
}
void requestCpuAttention() {
    if (!engine || emulatingNow.load() == 0) return;
    attentionRequested = true;
    requestStop(engine);
}
void returnFromRun() { endLevel(RunEnd::Returned); }
void faultCpu(const char* what) {
    faultText = what;
    endLevel(RunEnd::Fault);
}
int cpuDepth() { return depth; }

void unwindFrom(int level) {
    if (level < unwindLevel) unwindLevel = level;
    if (depth >= unwindLevel && levels[depth].emulating) requestStop(engine);
}
void clearUnwind() { unwindLevel = MAX_DEPTH + 1; }
bool unwinding() { return depth >= unwindLevel; }

CpuState* saveCpuState() {
    CpuState* state = new CpuState;
    if (engine && uc_context_alloc(engine, &state->context) == UC_ERR_OK)
        uc_context_save(engine, state->context);
    else
        state->context = nullptr;
    return state;
}

void restoreCpuState(CpuState* state) {
    if (!state) return;
    if (state->context) {
        uc_context_restore(engine, state->context);
        uc_context_free(state->context);
    }
    delete state;
}

void discardCpuState(CpuState* state) {
    if (!state) return;
    if (state->context) uc_context_free(state->context);
    delete state;
}

void invalidateCode(uint32_t begin, uint32_t end) {
    if (engine && !engineFailed && end > begin) uc_ctl_remove_cache(engine, begin, end);
}

const char* cpuEngineVersion() {
    static char text[32];
    unsigned major = 0, minor = 0;
    unsigned packed = uc_version(&major, &minor);
    // The packed number holds major, minor, patch and extra, a byte each.
    std::snprintf(text, sizeof text, "Unicorn %u.%u.%u", major, minor, (packed >> 8) & 0xFF);
    return text;
}

}  // namespace kernel

// The CPU engine: Unicorn in 16-bit real mode over the kernel's memory. INT instructions are
// caught by one interrupt hook and served through the vector table; the only code hooks are
// bounded to the vector table and the free ROM, so straight code runs untraced.
#include "kernel/cpu/cpu.h"

#include <unicorn/unicorn.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "kernel/console/console.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/dpmi/dpmi.h"
#include "kernel/machine.h"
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
};
RunLevel levels[MAX_DEPTH + 1];
int depth = 0;
int unwindLevel = MAX_DEPTH + 1;

volatile sig_atomic_t breakRequested = 0;
// Another thread asked for a stop (the screen's ticks); emulatingNow says when one reaches code.
std::atomic<bool> attentionRequested{false};
std::atomic<int> emulatingNow{0};
struct sigaction previousSigint;

const char* faultText = nullptr;
bool faultPlaced = false;   // faultCs:faultIp hold where it happened
uint16_t faultCs = 0, faultIp = 0;

constexpr int REGISTER_COUNT = 12;
const int registerIds[REGISTER_COUNT] = {
    UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI, UC_X86_REG_DI,
    UC_X86_REG_BP, UC_X86_REG_SP, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS,
    UC_X86_REG_FLAGS};

void endLevel(RunEnd end) {
    if (depth == 0) return;
    RunLevel& level = levels[depth];
    if (!level.ended) {
        level.ended = true;
        level.end = end;
    }
    if (level.emulating) uc_emu_stop(engine);
}

void onInterrupt(uc_engine* uc, uint32_t number, void*) {
    if (cpuInProtectedMode()) {
        // A client of the built-in DPMI host is served by it; a program in a protected mode of
        // its own gets the CPU's delivery through its own IDT.
        if (!dpmiInterrupt(uint8_t(number))) {
#ifdef KELVASH_ENGINE_FROM_SOURCE
            uc_x86_deliver_interrupt(uc);
#else
            faultCpu("Interrupt in protected mode");
#endif
        }
        if (unwinding()) uc_emu_stop(uc);
        return;
    }
    uint16_t cs = 0, ip = 0;
    uc_reg_read(uc, UC_X86_REG_CS, &cs);
    uc_reg_read(uc, UC_X86_REG_IP, &ip);
    serviceCpuInterrupt(uint8_t(number), linearAddress(cs, uint16_t(ip - 2)));
    if (unwinding()) uc_emu_stop(uc);
}

// Handled here rather than as the engine's error, which would end every nested run at once.
bool onInvalidInstruction(uc_engine* uc, void*) {
    uint16_t cs = 0, ip = 0;
    uc_reg_read(uc, UC_X86_REG_CS, &cs);
    uc_reg_read(uc, UC_X86_REG_IP, &ip);
    faultPlaced = true;
    faultCs = cs;
    faultIp = ip;
    faultText = "Invalid opcode";
    endLevel(RunEnd::Fault);
    return true;
}

void onWildCode(uc_engine*, uint64_t address, uint32_t, void*) {
    faultPlaced = true;
    faultCs = uint16_t((address >> 4) & 0xF000);
    faultIp = uint16_t(address - (uint32_t(faultCs) << 4));
    faultText = address < 0x500 ? "Jump into the interrupt vector table"
                                : "Jump into the system ROM";
    endLevel(RunEnd::Fault);
}

// Ports: the video adapter's (the console's) and the A20 gate's; the timer counter runs down;
// everything else reads as zero and ignores writes (speaker, palette).
uint32_t onPortIn(uc_engine*, uint32_t port, int, void*) {
    static uint16_t timer = 0;
    uint8_t value = 0;
    if (videoPortIn(uint16_t(port), value)) return value;
    if (a20PortIn(uint16_t(port), value)) return value;
    switch (port) {
    case 0x40: timer = uint16_t(timer - 0x101); return uint8_t(timer);
    default: return 0;
    }
}
void onPortOut(uc_engine*, uint32_t port, int, uint32_t value, void*) {
    videoPortOut(uint16_t(port), uint8_t(value));
    a20PortOut(uint16_t(port), uint8_t(value));
}

// While code runs, SIGINT also stops the engine so that a program in a tight loop is reached;
// the console's own counting handler (when installed) still sees the signal.
void onSigint(int signal) {
    if (previousSigint.sa_handler != SIG_DFL && previousSigint.sa_handler != SIG_IGN &&
        !(previousSigint.sa_flags & SA_SIGINFO))
        previousSigint.sa_handler(signal);
    breakRequested = 1;
    if (engine && levels[depth].emulating) uc_emu_stop(engine);
}

// Ctrl-Break at the point the program was interrupted. True when that ended it.
bool serveHostBreak() {
    bool counted = previousSigint.sa_handler != SIG_DFL && previousSigint.sa_handler != SIG_IGN;
    if (counted) return checkCtrlBreak(true);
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

void writeAddress(const char* text, uint16_t cs, uint16_t ip) {
    char line[120];
    int n = snprintf(line, sizeof line, "\r\n%s at %04X:%04X; the program was ended.\r\n", text,
                     cs, ip);
    // Through the console, so that a program's full-screen view keeps it for the screen the
    // shell gets back.
    if (n > 0) consoleOutput(2, reinterpret_cast<const uint8_t*>(line), uint32_t(n));
}

// The fault of the innermost run: reported once, then the program is ended.
void reportFault(const Registers& registers) {
    uint16_t cs = registers.cs, ip = registers.ip;
    if (faultPlaced) {
        cs = faultCs;
        ip = faultIp;
    }
    writeAddress(faultText ? faultText : "Program fault", cs, ip);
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

bool hardwareInterruptPending() {
#ifdef KELVASH_ENGINE_FROM_SOURCE
    return engine && uc_x86_irq_pending(engine);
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

bool initialiseCpu() {
    if (engine) return true;
    if (uc_open(UC_ARCH_X86, UC_MODE_16, &engine) != UC_ERR_OK) return false;
#ifdef uc_ctl_set_tcg_buffer_size
    // A fixed buffer for translated code, flushed when full: code that rewrites itself for
    // ever would otherwise grow the process without bound.
    uc_ctl_set_tcg_buffer_size(engine, CODE_BUFFER_SIZE);
#endif
    if (uc_mem_map_ptr(engine, 0, ONE_MEGABYTE, UC_PROT_ALL, memory) != UC_ERR_OK ||
        !mapHighMemory(a20Enabled()) || !mapExtendedMemory(memoryTop())) {
        uc_close(engine);
        engine = nullptr;
        return false;
    }
    uc_hook hook;
    uc_hook_add(engine, &hook, UC_HOOK_INTR, (void*)onInterrupt, nullptr, 1, 0);
    uc_hook_add(engine, &hook, UC_HOOK_INSN_INVALID, (void*)onInvalidInstruction, nullptr, 1, 0);
    uc_hook_add(engine, &hook, UC_HOOK_CODE, (void*)onWildCode, nullptr, 0, 0x4FF);
    uint32_t freeRom = linearAddress(ROM_SEGMENT, ROM_SENTINEL_OFFSET + ROM_STUB_SIZE);
    uc_hook_add(engine, &hook, UC_HOOK_CODE, (void*)onWildCode, nullptr, freeRom,
                linearAddress(ROM_SEGMENT, ROM_STACK_BOTTOM) - 1);
    uc_hook_add(engine, &hook, UC_HOOK_INSN, (void*)onPortIn, nullptr, 1, 0, UC_X86_INS_IN);
    uc_hook_add(engine, &hook, UC_HOOK_INSN, (void*)onPortOut, nullptr, 1, 0, UC_X86_INS_OUT);
    return true;
}

void readCpuRegisters(Registers& r) {
    uint16_t* values[REGISTER_COUNT] = {&r.ax, &r.bx, &r.cx, &r.dx, &r.si, &r.di,
                                        &r.bp, &r.sp, &r.ds, &r.es, &r.ss, &r.flags};
    uc_reg_read_batch(engine, const_cast<int*>(registerIds), (void**)values, REGISTER_COUNT);
    uc_reg_read(engine, UC_X86_REG_CS, &r.cs);
    uc_reg_read(engine, UC_X86_REG_IP, &r.ip);
}

void writeCpuRegisters(const Registers& r) {
    const uint16_t* values[REGISTER_COUNT] = {&r.ax, &r.bx, &r.cx, &r.dx, &r.si, &r.di,
                                              &r.bp, &r.sp, &r.ds, &r.es, &r.ss, &r.flags};
    uc_reg_write_batch(engine, const_cast<int*>(registerIds), (void* const*)values,
                       REGISTER_COUNT);
    uint16_t cs = 0, ip = 0;
    uc_reg_read(engine, UC_X86_REG_CS, &cs);
    uc_reg_read(engine, UC_X86_REG_IP, &ip);
    if (cs != r.cs) uc_reg_write(engine, UC_X86_REG_CS, &r.cs);
    if (cs != r.cs || ip != r.ip) uc_reg_write(engine, UC_X86_REG_IP, &r.ip);
}

RunEnd runCpu(Registers& registers) {
    // The engine is opened when the first code runs: most shell runs start no program, and
    // opening it costs more than the rest of the boot.
    if (!initialiseCpu()) {
        writeAddress("The CPU engine cannot be started", registers.cs, registers.ip);
        terminateProgram(EXIT_CODE_CRASHED, EXIT_CRITICAL_ERROR);
        return RunEnd::Fault;
    }
    if (depth >= MAX_DEPTH) {
        writeAddress("Programs nested too deeply", registers.cs, registers.ip);
        terminateProgram(EXIT_CODE_CRASHED, EXIT_CRITICAL_ERROR);
        return RunEnd::Fault;
    }
    ++depth;
    if (depth == 1) {
        struct sigaction action = {};
        action.sa_handler = onSigint;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previousSigint);
    }
    RunEnd end = RunEnd::Stopped;
    for (;;) {
        levels[depth] = RunLevel{};
        uint16_t cs = registers.cs;
        uc_reg_write(engine, UC_X86_REG_CS, &cs);
        writeCpuRegisters(registers);
        levels[depth].emulating = true;
        ++emulatingNow;
        // The end address is one no instruction can be at, so only a stop ends the run.
        uc_err error = uc_emu_start(engine, linearAddress(registers.cs, registers.ip),
                                    uint64_t(1) << 32, 0, 0);
        --emulatingNow;
        levels[depth].emulating = false;
        readCpuRegisters(registers);
        if (error != UC_ERR_OK) {
            // Whatever the engine fails with ends the program, never the shell.
            if (!faultText) faultText = engineErrorText(error);
            reportFault(registers);
            end = RunEnd::Fault;
            break;
        }
        if (levels[depth].ended) {
            end = levels[depth].end;
            if (end == RunEnd::Fault) reportFault(registers);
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
        // The engine stops on HLT. With interrupts on a tick would wake the CPU: go on.
        uint32_t at = linearAddress(registers.cs, registers.ip);
        if (at > 0 && memory[at - 1] == 0xF4 && (registers.flags & FLAG_INTERRUPT)) continue;
        faultText = "Halt with interrupts off";
        reportFault(registers);
        end = RunEnd::Fault;
        break;
    }
    if (depth == 1) sigaction(SIGINT, &previousSigint, nullptr);
    --depth;
    return end;
}

void stopCpu() { endLevel(RunEnd::Stopped); }
void requestCpuAttention() {
    if (!engine || emulatingNow.load() == 0) return;
    attentionRequested = true;
    uc_emu_stop(engine);
}
void returnFromRun() { endLevel(RunEnd::Returned); }
void faultCpu(const char* what) {
    faultText = what;
    endLevel(RunEnd::Fault);
}
int cpuDepth() { return depth; }

void unwindFrom(int level) {
    if (level < unwindLevel) unwindLevel = level;
    if (depth >= unwindLevel && levels[depth].emulating) uc_emu_stop(engine);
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
    if (engine && end > begin) uc_ctl_remove_cache(engine, begin, end);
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

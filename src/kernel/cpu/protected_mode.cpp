// Protected-mode interrupt delivery through the program's IDT. The engine reports every
// interrupt and exception to the kernel's hook; in protected mode the kernel enters the gate's
// handler as the CPU would: interrupt and trap gates of 16 and 32 bits, the frame on the
// current stack, IF cleared by interrupt gates. The engine's register interface cannot load a
// stack segment of another privilege level, so a gate that needs the switch to an inner
// stack, a task gate, or a missing gate ends the program instead.
#include "kernel/cpu/protected_mode.h"

#include <unicorn/unicorn.h>

#include <cstdio>

#include "kernel/memory/address_space.h"
#include "kernel/memory/extended_memory.h"

namespace kernel {

namespace {

// Takes one snapshot of the CPU's control registers, tables, stack and flags, and does all its
// work on that copy. A vector is first classed as software, fault or hardware, then its gate, code
// segment and stack are looked up in guest memory through the program's own page tables. The frame
// is pushed next, and the CPU's registers are written last, so a refusal before that point leaves
// them as they were. A refusal comes back as a message, along with a file-level flag that tells
// whether the engine could deliver the interrupt itself.
constexpr uint32_t CR0_PE = 1u << 0, CR0_PG = 1u << 31;
constexpr uint32_t CR4_PSE = 1u << 4;
constexpr uint32_t EFLAGS_TF = 1u << 8, EFLAGS_IF = 1u << 9, EFLAGS_NT = 1u << 14,
                   EFLAGS_RF = 1u << 16, EFLAGS_VM = 1u << 17;

struct Paging {
    bool on = false;
    bool largePages = false;
    uint32_t directory = 0;
};

uint8_t* physicalByte(uint32_t address) { return linearBytes(address, 1); }

bool physicalRead32(uint32_t address, uint32_t& value) {
    const uint8_t* p = linearBytes(address, 4);
    if (!p) return false;
    std::memcpy(&value, p, 4);
    return true;
}

// Walks the two-level page tables. Linear 00403025h takes directory entry 1, table entry 3 and
// offset 25h. Success also means that memory backs the physical address, so callers use
// physicalByte's pointer without testing it.
bool translate(const Paging& paging, uint32_t linear, uint32_t& physical) {
    if (!paging.on) {
        physical = linear;
        return physicalByte(physical) != nullptr;
    }
    uint32_t directoryEntry = 0, tableEntry = 0;
    if (!physicalRead32(paging.directory + (linear >> 22) * 4, directoryEntry) ||
        !(directoryEntry & 1))
        return false;
    // With CR4.PSE on, bit 7 of a directory entry maps 4 MB directly: the top 10 bits come from
    // the entry, the low 22 from the linear address.
    if (paging.largePages && (directoryEntry & 0x80)) {
        physical = (directoryEntry & 0xFFC00000u) | (linear & 0x3FFFFF);
    } else {
        if (!physicalRead32((directoryEntry & ~0xFFFu) + ((linear >> 12) & 0x3FF) * 4,
                            tableEntry) ||
            !(tableEntry & 1))
            return false;
        physical = (tableEntry & ~0xFFFu) | (linear & 0xFFF);
    }
    return physicalByte(physical) != nullptr;
}

// The machine state the delivery works with, read once.
struct State {
    uc_engine* engine = nullptr;
    Paging paging;
    uint16_t cs = 0, ss = 0;
    uint32_t eip = 0, esp = 0, eflags = 0, cr2 = 0;
    uc_x86_mmr idtr = {}, gdtr = {}, ldtr = {};
};

// Each byte is translated anew, because a range that crosses a page boundary may continue in an
// unrelated physical page. After a failure the bytes before it are already filled in.
bool readLinear(const State& s, uint32_t linear, uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t physical;
        if (!translate(s.paging, linear + i, physical)) return false;
        bytes[i] = *physicalByte(physical);
    }
    return true;
}

// A failure part way leaves the earlier bytes written.
bool writeLinear(const State& s, uint32_t linear, const uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t physical;
        if (!translate(s.paging, linear + i, physical)) return false;
        *physicalByte(physical) = bytes[i];
    }
    return true;
}

struct Descriptor {
    uint32_t base = 0, limit = 0;
    uint8_t access = 0;   // P, DPL, S, type
    bool big = false;     // D/B: 32-bit code, or a stack addressed with ESP
};

bool readDescriptor(const State& s, uint16_t selector, Descriptor& d) {
    const uc_x86_mmr& table = (selector & 4) ? s.ldtr : s.gdtr;
    // Clearing the low three bits gives the descriptor's byte offset, as entries are 8 bytes long:
    // selector 1Bh gives 18h.
    uint32_t index = selector & ~7u;
    // Selectors 0 to 3 are the null selector. The limit is the table's last valid byte, so with
    // limit 17h selector 10h still fits and 18h does not.
    if ((selector & ~3u) == 0 || index + 7 > table.limit) return false;
    uint8_t b[8];
    if (!readLinear(s, uint32_t(table.base) + index, b, 8)) return false;
    d.base = uint32_t(b[2] | b[3] << 8 | b[4] << 16) | uint32_t(b[7]) << 24;
    d.limit = uint32_t(b[0] | b[1] << 8) | uint32_t(b[6] & 0x0F) << 16;
    if (b[6] & 0x80) d.limit = d.limit << 12 | 0xFFF;
    d.access = b[5];
    d.big = b[6] & 0x40;
    return true;
}

State readState(uc_engine* engine) {
    State s;
    s.engine = engine;
    uint32_t cr0 = 0, cr3 = 0, cr4 = 0;
    uc_reg_read(engine, UC_X86_REG_CR0, &cr0);
    uc_reg_read(engine, UC_X86_REG_CR3, &cr3);
    uc_reg_read(engine, UC_X86_REG_CR4, &cr4);
    uc_reg_read(engine, UC_X86_REG_CR2, &s.cr2);
    s.paging = {bool(cr0 & CR0_PG), bool(cr4 & CR4_PSE), cr3 & ~0xFFFu};
    uc_reg_read(engine, UC_X86_REG_CS, &s.cs);
    uc_reg_read(engine, UC_X86_REG_SS, &s.ss);
    uc_reg_read(engine, UC_X86_REG_EIP, &s.eip);
    uc_reg_read(engine, UC_X86_REG_ESP, &s.esp);
    uc_reg_read(engine, UC_X86_REG_EFLAGS, &s.eflags);
    uc_reg_read(engine, UC_X86_REG_IDTR, &s.idtr);
    uc_reg_read(engine, UC_X86_REG_GDTR, &s.gdtr);
    uc_reg_read(engine, UC_X86_REG_LDTR, &s.ldtr);
    return s;
}

// In virtual-8086 mode CS is a paragraph number, not a selector. An unreadable descriptor gives
// base 0, so the address is then EIP alone.
uint32_t codeBase(const State& s) {
    if (s.eflags & EFLAGS_VM) return uint32_t(s.cs) << 4;
    Descriptor code;
    return readDescriptor(s, s.cs, code) ? code.base : 0;
}

bool hasErrorCode(uint8_t vector) {
    return vector == 8 || (vector >= 10 && vector <= 14) || vector == 17;
}

// What the engine reported: INT n (and INT3, INTO) leave EIP after the instruction, single
// steps are traps, the rest are faults at CS:EIP.
InterruptKind kindOf(const State& s, uint8_t vector) {
    // CPU exceptions lie below 20h. Under that, INT 0Dh and a real protection fault share a
    // number, so the bytes before EIP decide.
    if (vector >= 0x20) return InterruptKind::Software;
    uint8_t code[2] = {};
    if (readLinear(s, codeBase(s) + s.eip - 2, code, 2)) {
        if (code[0] == 0xCD && code[1] == vector) return InterruptKind::Software;
        if ((vector == 3 && code[1] == 0xCC) || (vector == 4 && code[1] == 0xCE))
            return InterruptKind::Software;
    }
    if (vector == 1) return InterruptKind::Hardware;   // a trap: EIP is already past
    return InterruptKind::Fault;
}

// Declared ahead because raiseProtectionFault and enterGate call each other.
bool enterGate(State& s, uint8_t vector, InterruptKind kind, const char*& why, int nesting);

// Set by enterGate when a gate needs what it does not do (a privilege change, a task switch,
// virtual-8086 mode) and the CPU's own delivery could.
bool gateNeedsEngine = false;

// A software INT through a gate of too low a privilege is a general protection fault.
bool raiseProtectionFault(State& s, const char*& why, int nesting) {
    // Steps back over the two bytes of INT n, so that the fault's frame holds the address of the
    // instruction itself and not of the one after it.
    if (s.eip >= 2) s.eip -= 2;
    return enterGate(s, 13, InterruptKind::Fault, why, nesting + 1);
}

bool enterGate(State& s, uint8_t vector, InterruptKind kind, const char*& why, int nesting) {
    // Static, so that `why` outlives the call; the next call overwrites the text.
    static char text[96];
    why = text;
    if (nesting > 2) {
        snprintf(text, sizeof text, "Double fault in protected mode");
        return false;
    }
    uint8_t gate[8];
    // A gate takes 8 bytes: vector 21h needs bytes 108h to 10Fh within the limit. Bit 7 of byte 5
    // is the present bit.
    if (uint32_t(vector) * 8 + 7 > s.idtr.limit ||
        !readLinear(s, uint32_t(s.idtr.base) + vector * 8u, gate, 8) || !(gate[5] & 0x80)) {
        snprintf(text, sizeof text, "Unhandled interrupt %02Xh in protected mode", vector);
        return false;
    }
    uint8_t type = gate[5] & 0x1F;
    uint8_t gateLevel = (gate[5] >> 5) & 3;
    uint8_t level = s.cs & 3;
    // Only software interrupts are checked: INT n from level 3 through a level 0 gate becomes
    // vector 13, while faults and IRQs pass. The nested call is a fault, so it does not come back
    // here.
    if (kind == InterruptKind::Software && gateLevel < level) return raiseProtectionFault(s, why, nesting);
    bool wide = type == 0x0E || type == 0x0F;
    if (type != 0x06 && type != 0x07 && !wide) {
        gateNeedsEngine = type == 0x05;
        snprintf(text, sizeof text, "Interrupt %02Xh in protected mode through a %s", vector,
                 type == 0x05 ? "task gate (not supported)" : "broken gate");
        return false;
    }
    uint16_t selector = uint16_t(gate[2] | gate[3] << 8);
    uint32_t offset = uint32_t(gate[0] | gate[1] << 8);
    if (wide) offset |= uint32_t(gate[6] | gate[7] << 8) << 16;
    Descriptor code;
    // 98h asks for a present segment (80h) that is code or data (10h) and executable (08h).
    if (!readDescriptor(s, selector, code) || (code.access & 0x98) != 0x98) {
        snprintf(text, sizeof text, "Interrupt %02Xh in protected mode: no code segment %04Xh",
                 vector, selector);
        return false;
    }
    bool conforming = code.access & 0x04;
    uint8_t codeLevel = (code.access >> 5) & 3;
    // Conforming code runs at the interrupted level and needs no switch; other code at an inner
    // level would need that level's own stack.
    if ((s.eflags & EFLAGS_VM) || (!conforming && codeLevel < level)) {
        gateNeedsEngine = true;
        snprintf(text, sizeof text,
                 "Interrupt %02Xh in protected mode needs a privilege change (not supported)",
                 vector);
        return false;
    }
    Descriptor stack;
    if (!readDescriptor(s, s.ss, stack)) {
        snprintf(text, sizeof text, "Interrupt %02Xh in protected mode: no stack", vector);
        return false;
    }
    uint32_t values[4];
    int count = 0;
    // The flags are saved before any bit is cleared, so the handler's IRET brings back the
    // program's own TF and IF.
    values[count++] = s.eflags;
    values[count++] = s.cs;
    values[count++] = s.eip;
    // INT 0Dh pushes no error code even though the exception of that number does.
    if (kind == InterruptKind::Fault && hasErrorCode(vector)) {
        uint32_t error = 0;
        if (vector == 14) {
            uint32_t physical;
            error = (translate(s.paging, s.cr2, physical) ? 1 : 0) | (level == 3 ? 4 : 0);
        }
        values[count++] = error;
    }
    // A 16-bit gate stores only the low half of each value: three values take 6 bytes, against 12
    // through a 32-bit gate.
    uint32_t size = wide ? 4 : 2;
    uint32_t esp = s.esp;
    for (int i = 0; i < count; ++i) {
        esp -= size;
        // A 16-bit stack wraps within 64 KB: a word pushed at SP 0 lands at FFFEh.
        uint32_t address = stack.base + (stack.big ? esp : (esp & 0xFFFF));
        uint8_t bytes[4] = {uint8_t(values[i]), uint8_t(values[i] >> 8), uint8_t(values[i] >> 16),
                            uint8_t(values[i] >> 24)};
        if (!writeLinear(s, address, bytes, size)) {
            snprintf(text, sizeof text, "Interrupt %02Xh in protected mode: stack fault",
                     vector);
            return false;
        }
    }
    // A 16-bit stack changes SP only. Pushing 6 bytes from ESP 00010002h gives 0001FFFCh, the
    // upper half kept.
    if (!stack.big) esp = (s.esp & 0xFFFF0000u) | (esp & 0xFFFF);
    uint32_t eflags = s.eflags & ~(EFLAGS_TF | EFLAGS_NT | EFLAGS_RF | EFLAGS_VM);
    if (!(type & 1)) eflags &= ~EFLAGS_IF;   // interrupt gates; trap gates keep IF
    // The low two bits of CS are the level the handler runs at.
    uint16_t newCs = uint16_t((selector & ~3u) | (conforming ? level : codeLevel));
    // CS goes first because the engine may refuse it; EIP, ESP and the flags are then still
    // untouched.
    if (uc_reg_write(s.engine, UC_X86_REG_CS, &newCs) != UC_ERR_OK) {
        snprintf(text, sizeof text, "Interrupt %02Xh in protected mode: code segment %04Xh "
                 "cannot be entered", vector, selector);
        return false;
    }
    uc_reg_write(s.engine, UC_X86_REG_EIP, &offset);
    uc_reg_write(s.engine, UC_X86_REG_ESP, &esp);
    uc_reg_write(s.engine, UC_X86_REG_EFLAGS, &eflags);
    why = nullptr;
    return true;
}

}  // namespace

bool inProtectedMode(uc_engine* engine) {
    uint32_t cr0 = 0;
    uc_reg_read(engine, UC_X86_REG_CR0, &cr0);
    return cr0 & CR0_PE;
}

bool deliverProtectedModeInterrupt(uc_engine* engine, uint8_t vector, bool fromEngine,
                                   const char*& why, bool* engineCanDeliver) {
    State s = readState(engine);
    InterruptKind kind = fromEngine ? kindOf(s, vector) : InterruptKind::Hardware;
    // Cleared for each delivery, since a refusal that does not set it would otherwise report an
    // earlier call's answer.
    gateNeedsEngine = false;
    bool entered = enterGate(s, vector, kind, why, 0);
    if (engineCanDeliver) *engineCanDeliver = !entered && gateNeedsEngine;
    return entered;
}

uint32_t protectedModeCodeAddress(uc_engine* engine) {
    State s = readState(engine);
    return codeBase(s) + s.eip;
}

bool protectedModeCodeIs32(uc_engine* engine) {
    State s = readState(engine);
    Descriptor code;
    // Virtual-8086 mode is ruled out first, as its CS must not be looked up as a selector.
    return !(s.eflags & EFLAGS_VM) && readDescriptor(s, s.cs, code) && code.big;
}

}  // namespace kernel

// The programs on Z: and the native service they call. Each program is nine bytes:
//     mov ax, 4Bnnh ; int 0E8h ; mov ah, 4Ch ; int 21h
// so it ends with whatever exit code the native code left in AL.
#include "programs/filters.h"

#include <array>

#include "kernel/cpu/cpu.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/files/files.h"
#include "kernel/process/process.h"
#include "programs/filter_io.h"
#include "programs/utilities.h"

namespace kernel {

namespace {

struct FilterProgram {
    const char* name;
    FilterId id;
    uint8_t (*run)(std::string_view arguments);
};

constexpr FilterProgram FILTER_PROGRAMS[] = {
    {"SORT.COM", FilterId::Sort, runSort},
    {"MORE.COM", FilterId::More, runMore},
    {"FIND.COM", FilterId::Find, runFind},
    {"CHOICE.COM", FilterId::Choice, runChoice},
    {"XCOPY.COM", FilterId::Xcopy, runXcopy},
    {"MOVE.COM", FilterId::Move, runMove},
    {"ATTRIB.COM", FilterId::Attrib, runAttrib},
    {"FC.COM", FilterId::Fc, runFc},
    {"DELTREE.COM", FilterId::Deltree, runDeltree},
    {"TREE.COM", FilterId::Tree, runTree},
    {"MEM.COM", FilterId::Mem, runMem},
    {"SUBST.COM", FilterId::Subst, runSubst},
    {"LABEL.COM", FilterId::Label, runLabel},
    {"EDIT.COM", FilterId::Edit, runEdit},
};

constexpr std::array<uint8_t, 9> programBytes(FilterId id) {
    return {0xB8, uint8_t(id), FILTER_SERVICE_MARK,   // mov ax, 4Bnnh
            0xCD, FILTER_SERVICE_VECTOR,              // int 0E8h
            0xB4, 0x4C,                               // mov ah, 4Ch
            0xCD, 0x21};
}

// The command tail of the running program: the text after the length byte, up to its CR.
std::string_view commandTail() {
    uint16_t psp = currentPsp();
    uint8_t length = readByte(psp, PSP_COMMAND_TAIL);
    if (length > 126) length = 126;
    std::string_view text(reinterpret_cast<const char*>(hostAddress(psp, PSP_COMMAND_TAIL + 1)),
                          length);
    size_t cr = text.find('\r');
    return cr == std::string_view::npos ? text : text.substr(0, cr);
}

void filterService(Registers& registers) {
    if (high(registers.ax) != FILTER_SERVICE_MARK) return;
    uint8_t code = runFilter(FilterId(low(registers.ax)), commandTail());
    if (!unwinding()) setLow(registers.ax, code);
}

}  // namespace

uint8_t runFilter(FilterId id, std::string_view arguments) {
    for (const FilterProgram& program : FILTER_PROGRAMS)
        if (program.id == id) return program.run(arguments);
    return 0xFF;
}

void initialiseFilters() {
    FarPointer service = installNativeHandler(filterService);
    if (getVector(FILTER_SERVICE_VECTOR) == service) return;
    setVector(FILTER_SERVICE_VECTOR, service);
    for (const FilterProgram& program : FILTER_PROGRAMS) {
        auto bytes = programBytes(program.id);
        registerSystemFile(program.name, bytes);
    }
}

}  // namespace kernel

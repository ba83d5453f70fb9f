// The kernel's native interrupt services, one function per interrupt or service group, and
// the helpers the INT 21h dispatcher's files share. Kernel-internal.
#pragma once

#include <cstdint>
#include <cstring>

#include "kernel/memory/address_space.h"

namespace kernel {

// BIOS (bios.cpp).
void int10(Registers& registers);
void int11(Registers& registers);
void int12(Registers& registers);
void int15(Registers& registers);     // system services (int15.cpp)
// The ROM data INT 15h hands out (the configuration table), written at boot.
void initialiseSystemServices();
void int16(Registers& registers);
void int1a(Registers& registers);
// What the BIOS services above read: AX to DX and the flags.
RegisterSet biosNeeds(uint16_t ax);
// The INT 1Ah calls that only read the clock.
bool int1aRegisterOnly(uint16_t ax);

// The ROM's contents (bios_rom.cpp): date, model, the timer interrupt's handler on INT 08h.
void installBiosRom();

// Program termination interrupts (terminate.cpp).
void int20(Registers& registers);
void int22(Registers& registers);
void int27(Registers& registers);

// INT 21h service groups, each in its own file; each answers the registers of one call.
void int21Console(Registers& registers);       // 01h-0Ch (int21_console.cpp)
void int21Files(Registers& registers);         // handles, directories, IOCTL (int21_files.cpp)
void int21Memory(Registers& registers);        // 48h-4Ah, 58h (int21_memory.cpp)
void int21Process(Registers& registers);       // 00h, 31h, 4Bh, 4Ch, 4Dh (int21_process.cpp)
void int21Fcb(Registers& registers);           // 0Fh-17h, 21h-24h, 27h-29h (fcb.cpp)
void int21LongNames(Registers& registers);     // 71xxh (int21_long_names.cpp)

// 29h: parses a file name at DS:SI into the FCB at ES:DI (modes in AL as DOS has them).
// Answers AL 0 (no wildcards), 1 (wildcards), FFh (invalid drive) and SI past the name.
void parseFileNameIntoFcb(Registers& registers);

// Programs started by EXEC that have not ended, innermost last (exec.cpp opens a run,
// terminateProgram ends it, exec.cpp closes it once the CPU has unwound).
struct ProgramRun {
    uint16_t psp = 0;
    int level = 0;          // the CPU run level the program executes at
    bool ended = false;
    FarPointer vectorsBefore[256];   // the vector table as the program found it
};
ProgramRun* openProgramRun(uint16_t psp, int level);   // nullptr when nested too deeply
void closeProgramRun();

// Programs loaded with 4B01h and started by their parent: noted at the load; their end
// (closeProcess work, then the parent's stack and the terminate address in `registers`) when
// they terminate. False when the current process is not such a program.
void noteLoadedChild(uint16_t psp);
bool endLoadedChild(uint8_t exitCode, uint8_t kind, uint16_t residentParagraphs,
                    Registers& registers);

// 59h: the last error of a failed INT 21h call, kept by the dispatcher.
void rememberError(uint16_t error);

// A DOS name argument at seg:off as a host C string. A name whose NUL the address space does not
// hold reads as one invalid character, so the call fails as for any bad name instead of the
// host reading on past the array.
inline bool terminatedInMemory(uint16_t segment, uint16_t offset) {
    return std::memchr(hostAddress(segment, offset), 0, bytesToEnd(segment, offset)) != nullptr;
}
inline const char* dosString(uint16_t segment, uint16_t offset) {
    if (!terminatedInMemory(segment, offset)) return "\x01";
    return reinterpret_cast<const char*>(hostAddress(segment, offset));
}
// A record a call reads from or writes to the program's memory at seg:off (a find record in
// the DTA, a name it returns) goes through our own copy: what lies past the end of the address
// space reads as zeros and is not written, as for every other buffer there.
inline void takeRecord(uint16_t segment, uint16_t offset, void* record, uint16_t size) {
    uint16_t room = countInMemory(segment, offset, size);
    std::memcpy(record, hostAddress(segment, offset), room);
    std::memset(static_cast<uint8_t*>(record) + room, 0, size - room);
}
inline void placeRecord(uint16_t segment, uint16_t offset, const void* record, uint16_t size) {
    std::memcpy(hostAddress(segment, offset), record, countInMemory(segment, offset, size));
}
// A name, with its NUL.
inline void placeName(uint16_t segment, uint16_t offset, const char* name) {
    placeRecord(segment, offset, name, uint16_t(std::strlen(name) + 1));
}

// Answers a typed call's DOS status: carry clear, or carry set and the error in AX.
inline bool answer(Registers& registers, uint16_t error) {
    if (error) {
        failWith(registers, error);
        rememberError(error);
        return false;
    }
    setCarry(registers, false);
    return true;
}

}  // namespace kernel

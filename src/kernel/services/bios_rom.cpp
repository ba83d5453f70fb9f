// The BIOS ROM as programs look into it: the release date and model byte of an AT-class
// machine at F000:FFF5-FFFE, and the timer interrupt's handler (IRQ 0 -> INT 08h): it brings 40h:6Ch up to date, calls INT 1Ch and
// ends the interrupt at the controller, as the AT BIOS does.
#include <cstring>

#include "kernel/clock/clock.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/machine.h"
#include "kernel/services/native_services.h"

namespace kernel {

namespace {

constexpr uint16_t ROM_DATE_OFFSET = 0xFFF5;
constexpr uint16_t ROM_MODEL_OFFSET = 0xFFFE;
constexpr uint8_t MODEL_AT = 0xFC;
constexpr uint16_t TIMER_HANDLER_OFFSET = 0xFEA5;   // where the AT BIOS has it

void syncTicks(Registers&) { updateBiosTicks(); }

FarPointer bootTimerTick;   // what INT 1Ch pointed at after boot

}  // namespace

void installBiosRom() {
    std::memcpy(hostAddress(ROM_SEGMENT, ROM_DATE_OFFSET), "06/10/92", 8);
    writeByte(ROM_SEGMENT, ROM_MODEL_OFFSET, MODEL_AT);
    writeByte(ROM_SEGMENT, ROM_MODEL_OFFSET + 1, 0);
    FarPointer sync = installNativeHandler(syncTicks);
    const uint8_t handler[] = {
        0xFB,                     // sti
        0x1E,                     // push ds
        0x50,                     // push ax
        0x9C,                     // pushf
        0x9A, uint8_t(sync.offset), uint8_t(sync.offset >> 8),
        uint8_t(sync.segment), uint8_t(sync.segment >> 8),   // call far: the ticks
        0xCD, 0x1C,               // int 1Ch
        0xFA,                     // cli
        0xB0, 0x20,               // mov al, 20h
        0xE6, 0x20,               // out 20h, al: end of interrupt
        0x58,                     // pop ax
        0x1F,                     // pop ds
        0xCF,                     // iret
    };
    std::memcpy(hostAddress(ROM_SEGMENT, TIMER_HANDLER_OFFSET), handler, sizeof handler);
    setVector(0x08, {ROM_SEGMENT, TIMER_HANDLER_OFFSET});
    bootTimerTick = getVector(0x1C);
}

bool timerVectorsHooked() {
    return !(getVector(0x08) == FarPointer{ROM_SEGMENT, TIMER_HANDLER_OFFSET}) ||
           !(getVector(0x1C) == bootTimerTick);
}

}  // namespace kernel

// Critical errors: raising INT 24h through the vector table with the DOS register protocol
// and acting on the handler's answer. Drives, files and devices call this when a host fault
// stands for a hardware error (no disk, write protection, printer out of paper ...).
#pragma once

#include <cstdint>

#include "kernel/files/handles.h"
#include "kernel/memory/address_space.h"

namespace kernel {

// The handler's answer (AL on return from INT 24h).
enum class CriticalAnswer : uint8_t { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };

// Error codes (DI) of the critical-error protocol.
constexpr uint8_t CRITICAL_WRITE_PROTECT = 0x00;
constexpr uint8_t CRITICAL_UNKNOWN_UNIT = 0x01;
constexpr uint8_t CRITICAL_NOT_READY = 0x02;
constexpr uint8_t CRITICAL_SEEK_ERROR = 0x06;
constexpr uint8_t CRITICAL_SECTOR_NOT_FOUND = 0x08;
constexpr uint8_t CRITICAL_OUT_OF_PAPER = 0x09;
constexpr uint8_t CRITICAL_WRITE_FAULT = 0x0A;
constexpr uint8_t CRITICAL_READ_FAULT = 0x0B;
constexpr uint8_t CRITICAL_GENERAL_FAILURE = 0x0C;

// Disk areas (AH bits 1-2).
constexpr uint8_t CRITICAL_AREA_DOS = 0;
constexpr uint8_t CRITICAL_AREA_FAT = 1;
constexpr uint8_t CRITICAL_AREA_DIRECTORY = 2;
constexpr uint8_t CRITICAL_AREA_DATA = 3;

// AH bits.
constexpr uint8_t CRITICAL_FLAG_WRITE = 0x01;
constexpr uint8_t CRITICAL_ALLOW_FAIL = 0x08;
constexpr uint8_t CRITICAL_ALLOW_RETRY = 0x10;
constexpr uint8_t CRITICAL_ALLOW_IGNORE = 0x20;
constexpr uint8_t CRITICAL_ALLOW_ALL = 0x38;
constexpr uint8_t CRITICAL_FLAG_NOT_DISK = 0x80;

// Raises INT 24h: AH = flags (write bit, area << 1, `allowed`, 80h for a device), AL = drive
// (0 = A), DI = `errorCode`, BP:SI = the device header (a character device's header for
// `device`, else the block device header). Answers the handler gave for something not allowed
// are converted as DOS does (Ignore or Retry not allowed -> Fail, Fail not allowed -> Abort).
// Abort ends the running DOS program through the registered terminator (exit kind 2) and is
// then returned as Abort; when no program runs (the native shell made the call) it is
// returned as Fail. A critical error raised while the handler runs is answered Fail at once.
// When the handler read a key and found the keyboard input ended (standard input at its end:
// nobody is there to answer), the answer is Fail whatever the handler returned (Abort where
// Fail is not allowed), so that a script's input running out never leaves a Retry looping.
CriticalAnswer raiseCriticalError(uint8_t drive, bool write, uint8_t area, uint8_t errorCode,
                                  const DeviceId* device, uint8_t allowed = CRITICAL_ALLOW_ALL);

// The usual way to use it. Returns DOS_OK for Ignore (the caller acts as if the operation
// succeeded), CRITICAL_RETRY for Retry (the caller tries the operation again), and
// ERROR_FAIL_I24 (83) for Fail and Abort:
//     for (;;) { if (tryIt()) return DOS_OK;
//                uint16_t r = criticalError(...); if (r != CRITICAL_RETRY) return r; }
constexpr uint16_t CRITICAL_RETRY = 0xFFFF;
uint16_t criticalError(uint8_t drive, bool write, uint8_t area, uint8_t errorCode,
                       const DeviceId* device = nullptr);

// Ends the running DOS program with an exit kind (1 Ctrl-Break, 2 critical error). The CPU
// layer registers it; it returns false when no program runs in the CPU (the native shell is
// the caller). Used by Abort here and by Ctrl-Break in the console.
using ProgramTerminator = bool (*)(uint8_t exitKind);
void setProgramTerminator(ProgramTerminator terminator);
bool terminateRunningProgram(uint8_t exitKind);   // false without a terminator or a program

// The device header a critical error hands over in BP:SI (in DOS memory): attribute word at
// offset 4 (bit 15 set for character devices), 8-character blank-padded name at 0Ah.
FarPointer criticalDeviceHeader(const DeviceId* device);

// Boot: lays out the device headers and points INT 24h at the native default handler, which
// answers Fail; called by initialiseConsole.
void initialiseCriticalErrors();

}  // namespace kernel

// Critical errors: INT 24h raised through the vector table with DOS's registers, the answer
// checked against what was allowed, Abort carried out by ending the running program, and the
// native default handler that fails every error until the shell installs its own.
#include "kernel/devices/critical_error.h"

#include <cstring>

#include "kernel/console/console.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/devices/devices.h"
#include "kernel/dos_errors.h"
#include "kernel/machine.h"
#include "kernel/memory/dos_data.h"

namespace kernel {
namespace {

ProgramTerminator terminator = nullptr;
bool handlerRunning = false;
bool shellAborted = false;

// The block device header disks report, outside DOS's character device chain: in the
// otherwise unused DOS communication area below DOS's data.
constexpr FarPointer BLOCK_DEVICE_HEADER = {0x0050, 0x0010};
constexpr uint16_t HEADER_ATTRIBUTE = 4;
constexpr uint16_t HEADER_NAME = 10;
constexpr uint16_t CHARACTER_DEVICE = 0x8000;
constexpr int MAX_CHAIN = 64;

void failEveryError(Registers& registers) { setLow(registers.ax, uint8_t(CriticalAnswer::Fail)); }

bool headerNamed(FarPointer header, std::string_view name) {
    const uint8_t* field = hostAddress(header.segment, uint16_t(header.offset + HEADER_NAME));
    for (size_t i = 0; i < 8; ++i) {
        uint8_t want = i < name.size() ? uint8_t(name[i]) : ' ';
        if (field[i] != want) return false;
    }
    return (readWord(header.segment, uint16_t(header.offset + HEADER_ATTRIBUTE)) &
            CHARACTER_DEVICE) != 0;
}

// Walks DOS's device chain from NUL for the device's header.
bool findHeader(std::string_view name, FarPointer& found) {
    FarPointer header = {DOS_DATA_SEGMENT, uint16_t(LIST_OF_LISTS + LOL_NUL_DEVICE)};
    for (int step = 0; step < MAX_CHAIN; ++step) {
        if (headerNamed(header, name)) {
            found = header;
            return true;
        }
        header = readFarPointer(header.segment, header.offset);
        if (header.offset == 0xFFFF) return false;
    }
    return false;
}

CriticalAnswer allowedAnswer(uint8_t answer, uint8_t allowed) {
    switch (answer) {
    case uint8_t(CriticalAnswer::Ignore):
        return allowed & CRITICAL_ALLOW_IGNORE ? CriticalAnswer::Ignore : CriticalAnswer::Fail;
    case uint8_t(CriticalAnswer::Retry):
        return allowed & CRITICAL_ALLOW_RETRY ? CriticalAnswer::Retry : CriticalAnswer::Fail;
    case uint8_t(CriticalAnswer::Abort):
        return CriticalAnswer::Abort;
    default:
        return allowed & CRITICAL_ALLOW_FAIL ? CriticalAnswer::Fail : CriticalAnswer::Abort;
    }
}

}  // namespace

FarPointer criticalDeviceHeader(const DeviceId* device) {
    FarPointer header;
    if (device && findHeader(deviceName(*device), header)) return header;
    return BLOCK_DEVICE_HEADER;
}

CriticalAnswer raiseCriticalError(uint8_t drive, bool write, uint8_t area, uint8_t errorCode,
                                  const DeviceId* device, uint8_t allowed) {
    if (handlerRunning || shellAborted) return CriticalAnswer::Fail;
    Registers registers;
    uint8_t flags = uint8_t((write ? CRITICAL_FLAG_WRITE : 0) | ((area & 3) << 1) |
                            (allowed & CRITICAL_ALLOW_ALL) |
                            (device ? CRITICAL_FLAG_NOT_DISK : 0));
    registers.ax = uint16_t(flags << 8 | (device ? 0 : drive));
    registers.di = errorCode;
    FarPointer header = criticalDeviceHeader(device);
    registers.bp = header.segment;
    registers.si = header.offset;
    handlerRunning = true;
    writeByte(DOS_DATA_SEGMENT, DOS_CRITICAL_ERROR_FLAG, 1);
    uint32_t endReadsBefore = keyboardEndReads();
    raiseInterrupt(0x24, registers);
    writeByte(DOS_DATA_SEGMENT, DOS_CRITICAL_ERROR_FLAG, 0);
    handlerRunning = false;
    // A handler that asked for a key after the keyboard input ended got no answer from the
    // user: whatever it returns, nobody chose Retry or Ignore, so it is Fail.
    uint8_t given = keyboardEndReads() != endReadsBefore ? uint8_t(CriticalAnswer::Fail)
                                                         : low(registers.ax);
    CriticalAnswer answer = allowedAnswer(given, allowed);
    if (answer != CriticalAnswer::Abort) return answer;
    if (terminateRunningProgram(2)) return CriticalAnswer::Abort;
    shellAborted = true;   // the call fails; the shell ends its command
    return CriticalAnswer::Fail;
}

uint16_t criticalError(uint8_t drive, bool write, uint8_t area, uint8_t errorCode,
                       const DeviceId* device) {
    switch (raiseCriticalError(drive, write, area, errorCode, device)) {
    case CriticalAnswer::Ignore: return DOS_OK;
    case CriticalAnswer::Retry: return CRITICAL_RETRY;
    default: return ERROR_FAIL_I24;
    }
}

void setProgramTerminator(ProgramTerminator newTerminator) { terminator = newTerminator; }

bool terminateRunningProgram(uint8_t exitKind) { return terminator && terminator(exitKind); }

bool shellWorkAborted() { return shellAborted; }
void clearShellAbort() { shellAborted = false; }

void initialiseCriticalErrors() {
    // A machine booted again in the same process (the tests, the fuzzers) starts clean.
    handlerRunning = false;
    shellAborted = false;
    // A block device header: no next, attribute 0 (block device), one unit.
    writeFarPointer(BLOCK_DEVICE_HEADER.segment, BLOCK_DEVICE_HEADER.offset, {0xFFFF, 0xFFFF});
    writeWord(BLOCK_DEVICE_HEADER.segment, uint16_t(BLOCK_DEVICE_HEADER.offset + HEADER_ATTRIBUTE),
              0x0000);
    uint8_t* name = hostAddress(BLOCK_DEVICE_HEADER.segment,
                                uint16_t(BLOCK_DEVICE_HEADER.offset + HEADER_NAME));
    std::memset(name, 0, 8);
    name[0] = 1;
    setVector(0x24, installNativeHandler(failEveryError));
}

}  // namespace kernel

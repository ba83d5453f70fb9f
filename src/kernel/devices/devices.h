// Character devices: CON, NUL, PRN (LPT1-LPT3), AUX (COM1-COM4) and CLOCK$, found by name the
// way DOS finds them, opened into the handle tables, and read and written through one table.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/files/handles.h"
#include "kernel/memory/address_space.h"

namespace kernel {

// True when the last component of the DOS path `name` is a device name: in any directory,
// with or without an extension, in any letter case ("C:\SUB\NUL.TXT", "prn.lst", "con").
// A trailing colon ("CON:") is accepted too.
bool findDevice(const char* name, DeviceId& id);
// Opens device `id` into the current process's handle table with `mode` (as 3Dh gets it).
// DOS_OK and the handle, or ERROR_TOO_MANY_OPEN_FILES.
uint16_t openDevice(DeviceId id, uint8_t mode, uint16_t& handle);

// The device's name as DOS shows it ("PRN", "CLOCK$"), and its 4400h information word.
std::string_view deviceName(DeviceId id);
uint16_t deviceInformationWord(DeviceId id);

// Reads and writes on an open device entry (handles.cpp dispatches here). Console reads take
// keys (a line at a time, echoed on a terminal, unless the entry is in raw mode); console
// writes go to the entry's host output (hostFd 1 or 2) or, with hostFd -1, to the screen.
// A printer or serial port that is not there raises its critical error.
uint16_t readDevice(SystemFile& file, uint8_t* buffer, uint16_t count, uint16_t& done);
uint16_t writeDevice(SystemFile& file, const uint8_t* buffer, uint16_t count, uint16_t& done);

// Fills a system file entry for device `id` (references 0): for allocateSystemFile users and
// the standard handles. `hostFd` is the console output a CON entry writes to (-1: the screen).
void fillDeviceEntry(SystemFile& file, DeviceId id, uint8_t mode, int hostFd);

}  // namespace kernel

// Device handles and the colon form of device names (CON:), accepted wherever a file is
// opened by name.
#include "dos/device_handles.h"

#include <cstring>

#include "dos/dos_call.h"
#include "dos/stream.h"

uint16_t getDeviceInfo(uint16_t handle) {
    Registers r;
    r.ax = 0x4400;
    r.bx = handle;
    // A failed call gives 0, no bits set, so isDeviceHandle answers 0 for a bad handle.
    return dosCall(r) ? 0 : r.dx;
}

uint16_t setDeviceInfo(uint16_t handle, uint16_t value) {
    Registers r;
    r.ax = 0x4401;
    r.bx = handle;
    r.dx = value;
    return dosCall(r);
}

int isDeviceHandle(uint16_t handle) { return (getDeviceInfo(handle) & DEVICE_BIT_CHARACTER) ? 1 : 0; }

int normaliseDeviceName(char* name) {
    if (!name) return 0;
    char* separator = std::strpbrk(name, ":\\/");
    // The colon must be the first separator, the last character and have at least two characters
    // before it: "CON:" passes, while "A:" and "C:\X" are left alone.
    if (!separator || *separator != ':' || separator[1] != '\0' || separator - name < 2) return 0;
    *separator = '\0';
    // Opening the bare name is the test. An ordinary file of that name opens too, so the device
    // bit decides whether the colon stays off or is put back.
    int handle = dosOpen(name, OPEN_READ);
    bool device = false;
    if (handle >= 0) {
        device = isDeviceHandle(uint16_t(handle)) != 0;
        dosClose(uint16_t(handle));
    }
    if (device) return 1;
    *separator = ':';
    return 0;
}

int openFileByName(char* name, unsigned mode, unsigned permissions) {
    // Edits the caller's buffer, so name must be writable.
    normaliseDeviceName(name);
    return dosOpen(name, mode, permissions);
}

Stream* openStreamByName(char* name, const char* mode) {
    normaliseDeviceName(name);
    return openStream(name, mode);
}

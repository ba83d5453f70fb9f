// Device handles and device names: telling a device from a file, and accepting the colon
// form of a device name (CON:) wherever a file is opened by name.
#pragma once

#include <cstdint>

struct Stream;

constexpr uint16_t DEVICE_BIT_CONSOLE_INPUT = 0x0001;
constexpr uint16_t DEVICE_BIT_CONSOLE_OUTPUT = 0x0002;
constexpr uint16_t DEVICE_BIT_NULL = 0x0004;
constexpr uint16_t DEVICE_BIT_CHARACTER = 0x0080;

uint16_t getDeviceInfo(uint16_t handle);                   // 0 when the call fails
uint16_t setDeviceInfo(uint16_t handle, uint16_t value);   // 0 or the DOS error
int isDeviceHandle(uint16_t handle);                       // 1 for a character device
// Drops the colon of a device name written as NAME: (in place); 1 when it did.
int normaliseDeviceName(char* name);
// normaliseDeviceName, then dosOpen; the handle or -1.
int openFileByName(char* name, unsigned mode, unsigned permissions);
// normaliseDeviceName, then openStream; the stream or nullptr.
Stream* openStreamByName(char* name, const char* mode);

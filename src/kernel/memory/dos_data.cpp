// DOS's own data segment: the list of lists with its device chain, the flags programs read
// through 34h, and an empty system file table header for programs that walk it.
#include "kernel/memory/dos_data.h"

#include <cstring>
#include <string_view>

#include "kernel/machine.h"

namespace kernel {

namespace {

constexpr uint16_t SFT_HEADER = 0x00C0;   // next FFFF:FFFF, no entries
constexpr uint16_t DEVICE_HEADER_SIZE = 18;
constexpr FarPointer NO_POINTER = {0xFFFF, 0xFFFF};

struct DeviceHeaderRow {
    std::string_view name;
    uint16_t attributes;
};

// The character devices in DOS's chain order after NUL (which lives in the list of lists).
constexpr DeviceHeaderRow DEVICE_CHAIN[] = {
    {"CON", 0x8013},  {"AUX", 0x8000},  {"PRN", 0xA0C0},  {"CLOCK$", 0x8008},
    {"COM1", 0x8000}, {"LPT1", 0xA0C0}, {"LPT2", 0xA0C0}, {"LPT3", 0xA0C0},
    {"COM2", 0x8000}, {"COM3", 0x8000}, {"COM4", 0x8000},
};
static_assert(DOS_DEVICE_HEADERS + std::size(DEVICE_CHAIN) * DEVICE_HEADER_SIZE <=
              DOS_COUNTRY_TABLES);

void writeDeviceHeader(uint16_t offset, FarPointer next, uint16_t attributes,
                       std::string_view name) {
    writeFarPointer(DOS_DATA_SEGMENT, offset, next);
    writeWord(DOS_DATA_SEGMENT, uint16_t(offset + 4), attributes);
    writeWord(DOS_DATA_SEGMENT, uint16_t(offset + 6), DOS_RETURN_FAR);   // strategy
    writeWord(DOS_DATA_SEGMENT, uint16_t(offset + 8), DOS_RETURN_FAR);   // interrupt
    uint8_t* field = hostAddress(DOS_DATA_SEGMENT, uint16_t(offset + 10));
    std::memset(field, ' ', 8);
    std::memcpy(field, name.data(), name.size());
}

uint16_t deviceHeaderOffset(size_t index) {
    return uint16_t(DOS_DEVICE_HEADERS + index * DEVICE_HEADER_SIZE);
}

}  // namespace

void initialiseDosData(uint16_t firstMcbSegment) {
    constexpr uint16_t LOL = LIST_OF_LISTS;
    writeByte(DOS_DATA_SEGMENT, DOS_CRITICAL_ERROR_FLAG, 0);
    writeByte(DOS_DATA_SEGMENT, DOS_INDOS_FLAG, 0);
    writeByte(DOS_DATA_SEGMENT, DOS_RETURN_FAR, 0xCB);

    writeWord(DOS_DATA_SEGMENT, uint16_t(LOL + LOL_FIRST_MCB), firstMcbSegment);
    writeFarPointer(DOS_DATA_SEGMENT, LOL + LOL_FIRST_DPB, NO_POINTER);
    writeFarPointer(DOS_DATA_SEGMENT, LOL + LOL_FIRST_SFT, {DOS_DATA_SEGMENT, SFT_HEADER});
    writeFarPointer(DOS_DATA_SEGMENT, SFT_HEADER, NO_POINTER);
    writeWord(DOS_DATA_SEGMENT, SFT_HEADER + 4, 0);
    writeWord(DOS_DATA_SEGMENT, LOL + LOL_MAX_SECTOR, 512);
    writeFarPointer(DOS_DATA_SEGMENT, LOL + LOL_DISK_BUFFER, NO_POINTER);
    writeFarPointer(DOS_DATA_SEGMENT, LOL + LOL_CDS, NO_POINTER);
    writeFarPointer(DOS_DATA_SEGMENT, LOL + LOL_FCB_TABLE, NO_POINTER);
    writeByte(DOS_DATA_SEGMENT, LOL + LOL_BLOCK_DEVICES, 0);
    writeByte(DOS_DATA_SEGMENT, LOL + LOL_LAST_DRIVE, 26);
    writeWord(DOS_DATA_SEGMENT, LOL + LOL_BUFFERS, 15);
    writeByte(DOS_DATA_SEGMENT, LOL + LOL_BOOT_DRIVE, 3);
    writeByte(DOS_DATA_SEGMENT, LOL + LOL_UPPER_MEMORY_LINK, 0);
    writeWord(DOS_DATA_SEGMENT, LOL + LOL_FIRST_UPPER_MCB, 0xFFFF);

    // NUL heads the chain; each header points at the next, the last at FFFF:FFFF.
    writeDeviceHeader(LOL + LOL_NUL_DEVICE, {DOS_DATA_SEGMENT, deviceHeaderOffset(0)}, 0x8004,
                      "NUL");
    for (size_t i = 0; i < std::size(DEVICE_CHAIN); ++i) {
        FarPointer next = i + 1 < std::size(DEVICE_CHAIN)
                              ? FarPointer{DOS_DATA_SEGMENT, deviceHeaderOffset(i + 1)}
                              : NO_POINTER;
        writeDeviceHeader(deviceHeaderOffset(i), next, DEVICE_CHAIN[i].attributes,
                          DEVICE_CHAIN[i].name);
    }
    writeFarPointer(DOS_DATA_SEGMENT, LOL + LOL_CON_DEVICE, {DOS_DATA_SEGMENT, deviceHeaderOffset(0)});
    writeFarPointer(DOS_DATA_SEGMENT, LOL + LOL_CLOCK_DEVICE,
                    {DOS_DATA_SEGMENT, deviceHeaderOffset(3)});
}

}  // namespace kernel

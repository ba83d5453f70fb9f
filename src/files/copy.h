// COPY's pieces shared by its two files: the items of the command line, the switches, and
// the copy of one group of names.
#pragma once

#include <cstdint>

struct Stream;

constexpr uint16_t COPY_ASCII = 0x01;
constexpr uint16_t COPY_BINARY = 0x02;

// One name of the command line. A group is a chain of names joined by '+'.
struct CopyItem {
    CopyItem* nextGroup = nullptr;
    CopyItem* nextInChain = nullptr;
    uint16_t mode = 0;       // COPY_ASCII, COPY_BINARY, from the switches in force
    char* name = nullptr;    // owned
};

struct CopySwitches {
    bool overwriteWithoutAsking = false;   // /Y
    bool verify = false;                   // /V: accepted, changes nothing
    bool asciiMode = false;                // /A in force
    bool binaryMode = false;               // /B in force
};

enum class CopyGo : uint8_t { On, Stop };

// Copies one group to the destination template (appending when the group's first name is the
// destination itself).
CopyGo copyGroup(const CopyItem* group, const char* destination);
// 0 done, 1 read error, 2 write error, 3 stopped or no buffer.
uint16_t copyBlocks(Stream* destination, Stream* source);

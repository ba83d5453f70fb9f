// DOS attributes, times and sizes of host entries: read-only from the owner-write bit,
// hidden/system/archive from the user.DOSATTRIB extended attribute.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "kernel/files/host_paths.h"

namespace kernel {

struct EntryInfo {
    uint8_t attributes = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;
    bool readOnly() const { return attributes & 0x01; }
};

// DOS packed time and date of a host time (local time; before 1980 gives 1980-01-01 00:00).
void dosTimeFromHost(int64_t seconds, uint16_t& time, uint16_t& date);
int64_t hostTimeFromDos(uint16_t time, uint16_t date);

// Attributes, time, date and size of `entry` of `listing`; false when it has gone.
bool entryInfo(const Listing& listing, const DirectoryEntry& entry, EntryInfo& info);
// The same from an open host file or directory and its stored attribute bits.
EntryInfo infoFromStat(const struct stat& st, uint8_t storedAttributes);

// The hidden, system and archive bits stored for the object at `path` (0 when none).
uint8_t readStoredAttributes(uint8_t drive, const char* path);
// The same for the entry `name` of the open directory `dirFd`.
uint8_t readStoredAttributesAt(uint8_t drive, int dirFd, const std::string& name);
// Stores hidden, system and archive; false when the file system cannot keep them.
bool writeStoredAttributes(uint8_t drive, const char* path, uint8_t attributes);

}  // namespace kernel

// Host names as the long-file-name services give them: the long form of a path, and
// searches that answer each entry with its host name beside its 8.3 alias.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/files/attributes.h"

namespace kernel {

constexpr size_t LONG_NAME_LIMIT = 255;   // characters of one name
constexpr size_t LONG_PATH_LIMIT = 260;   // bytes of a path with its NUL

// What DOS shows of an entry's host name: its code-page text, or the alias when the page lacks
// a character of it.
std::string shownLongName(const DirectoryEntry& entry);

// The full path of `path` with each existing component's host name (in the code page; a
// name the page cannot show stays its alias). A missing last component keeps its text.
uint16_t longPathName(const char* path, std::string& result);
// The same with 8.3 names throughout (the existing components' aliases).
uint16_t shortPathName(const char* path, std::string& result);

struct LongFound {
    EntryInfo info;
    int64_t writeSeconds = 0, accessSeconds = 0, changeSeconds = 0;   // host times
    uint32_t sizeHigh = 0;
    std::string longName;     // the host name, code-page text
    std::string shortName;    // the alias, or "" when the long name is the 8.3 name itself
};

// A search over one directory for `path` (long names and the wildcards * and ? as later DOS
// versions match them, against the long name or the alias). Entries whose hidden, system or
// directory bits are not in `allowed`, or lack a bit of `required`, are passed over.
uint16_t longFindFirst(const char* path, uint8_t allowed, uint8_t required, uint16_t& handle,
                       LongFound& found);
uint16_t longFindNext(uint16_t handle, LongFound& found);
uint16_t longFindClose(uint16_t handle);

}  // namespace kernel

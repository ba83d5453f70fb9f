// 8.3 names: the DOS name characters, the blank-padded 11-byte form of a name, DOS wildcard
// matching, and the short names under which DOS sees a directory's host entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kernel {

// Name and extension, upper case, blank-padded: "FOO     TXT". '?' stands for any character.
struct ShortName {
    char text[11];
    std::string_view key() const { return {text, sizeof text}; }
};
static_assert(sizeof(ShortName) == 11);

// The characters DOS allows in a file name (after upper-casing); code page bytes 80h-FFh count.
bool isDosNameCharacter(uint8_t ch);

// Parses one path component the way DOS does: upper-cased in the active code page, the name
// cut to 8 and the extension to 3 characters, '*' filling its part with '?'. "." and ".." give
// their own forms. False for an empty name, a second dot, an invalid character, or a wildcard
// when `wildcards` is false.
bool parseComponent(std::string_view component, bool wildcards, ShortName& result);
bool hasWildcards(const ShortName& name);
bool isDotEntry(const ShortName& name);   // "." or ".."
// "NAME.EXT" (no dot for a blank extension) into `out`, which has room for 13 bytes; the length.
size_t formatShortName(const ShortName& name, char* out);
// DOS semantics: position by position, '?' in the pattern matches anything, blanks included.
bool matchesPattern(const ShortName& pattern, const ShortName& name);

// The host name a new file or directory gets: the 8.3 name in lower case (UTF-8).
std::string newHostName(const ShortName& name);

// The short names of a directory's entries, given their host names sorted bytewise: a host name
// that is a valid 8.3 name keeps it (upper-cased; the first of several that differ only in case
// wins), every other entry gets BASE~N.EXT with the lowest free N, in host-name order.
void assignShortNames(std::span<const std::string> sortedHostNames, std::span<ShortName> out);

}  // namespace kernel

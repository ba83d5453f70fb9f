// 8.3 names: the DOS name characters, the blank-padded 11-byte form of a name, DOS wildcard
// matching, and the short names under which DOS sees a directory's host entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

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

// Long names: a path component that is no 8.3 name may still name a host entry exactly.
// True when `text` (code-page bytes) can be a host name: no control characters, none of
// \ / : * ? " < > |, not only dots and blanks, at most 255 bytes.
bool isLongNameText(std::string_view text);
// The host name (UTF-8) of code-page text, letter case kept.
std::string hostNameOfText(std::string_view text);
// The host name `host` (UTF-8) read in the active code page, letter case kept; false when a
// character has no place in the page.
bool textOfHostName(std::string_view host, std::string& text);
// True when `host` (UTF-8) spells `text` (code-page bytes), letter case aside.
bool hostNameMatches(std::string_view host, std::string_view text);

// The short names of a directory's entries, given their host names sorted bytewise: a host name
// that is a valid 8.3 name keeps it (upper-cased; the first of several that differ only in case
// wins), every other entry gets BASE~N.EXT with the lowest free N, in host-name order.
void assignShortNames(std::span<const std::string> sortedHostNames, std::span<ShortName> out);

// The short names one directory's entries have been shown under, remembered for the session so
// that a name keeps meaning the same host entry while other entries come and go. An alias whose
// host entry is gone stays reserved: its number is not given to a newcomer.
struct RememberedNames {
    struct Shown {
        ShortName name;
        bool alias = false;    // BASE~N.EXT rather than the host name as it stands
    };
    uint16_t codePage = 0;     // the names depend on it; another one starts afresh
    std::unordered_map<std::string, Shown> byHost;
    std::unordered_map<std::string, std::string> hostByName;   // ShortName::key() -> host name
};

// As above, but entries named before keep their names, and newcomers get their own name or the
// lowest alias number not in use or reserved; `memory` is brought up to date. With an empty
// memory the result is the same as above.
void assignShortNames(std::span<const std::string> sortedHostNames, std::span<ShortName> out,
                      RememberedNames& memory);

// The memory of the directory `directoryKey` (any text that names it for the session), and
// forgetting every directory's at the start of a session.
RememberedNames& rememberedNames(const std::string& directoryKey);
void forgetRememberedNames();

}  // namespace kernel

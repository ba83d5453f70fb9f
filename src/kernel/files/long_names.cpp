// The long forms of paths and the long-name searches: DOS paths are resolved as everywhere
// (long components reach their entries), then each entry is shown with its host name.
#include "kernel/files/long_names.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "kernel/country/country.h"
#include "kernel/dos_errors.h"
#include "kernel/files/drives.h"
#include "kernel/files/files.h"
#include "kernel/files/host_paths.h"

namespace kernel {

namespace {

// Handles run from 1 to 64, each one above its slot's index. A further search takes over the slot
// with the lowest lastUse.
constexpr size_t SEARCH_LIMIT = 64;
// An entry with any of these bits is shown only when the caller's allowed mask has that bit too.
// Other attributes, such as read-only, never hide an entry.
constexpr uint8_t SPECIAL_BITS = ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_DIRECTORY;

// The state kept between calls. Holding the listing by shared reference keeps one unchanging
// snapshot, so next stays a valid index even if the directory's cached listing is rebuilt
// meanwhile.
struct LongSearch {
    bool used = false;
    uint64_t lastUse = 0;
    uint8_t drive = 0;
    ListingRef listing;        // nullptr on the system drive
    size_t next = 0;
    std::string pattern;       // code-page text
    uint8_t allowed = 0, required = 0;
};

std::vector<LongSearch> searches(SEARCH_LIMIT);
uint64_t searchUse = 0;

std::string shortText(const ShortName& name) {
    char text[13];
    formatShortName(name, text);
    return text;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upcase(uint8_t(a[i])) != upcase(uint8_t(b[i]))) return false;
    return true;
}

// * and ? over the whole text, letter case aside. Greedy, going back only to the last '*'
// seen: time linear in the text for each '*', never exponential in their number.
bool wildMatch(std::string_view pattern, std::string_view text) {
    // For example "*AB" over "AAB": the star first takes nothing, A matches, then B fails against
    // the second A. Matching resumes after the star with one more character taken, and "AB" then
    // fits the rest.
    constexpr size_t NONE = std::string_view::npos;
    size_t p = 0, t = 0, star = NONE, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starText = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || upcase(uint8_t(pattern[p])) == upcase(uint8_t(text[t])))) {
            ++p;
            ++t;
        } else if (star != NONE) {
            p = star + 1;   // the last '*' takes one more character
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Leftover stars match nothing, but anything else left needs a character: "A?" does not match
    // "A".
    return p == pattern.size();
}

// As later DOS versions match: a pattern ending in ".*" also takes names without a dot.
bool nameMatches(std::string_view pattern, std::string_view text) {
    if (wildMatch(pattern, text)) return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        text.find('.') == std::string_view::npos)
        return wildMatch(pattern.substr(0, pattern.size() - 2), text);
    return false;
}

// Flags of 0 make the status that of a link's target. On failure the fields stay as the caller
// left them, which is why advance resets found first.
void fillTimes(int dirFd, const std::string& hostName, LongFound& found) {
    struct stat st;
    if (fstatat(dirFd, hostName.c_str(), &st, 0) != 0) return;
    found.writeSeconds = st.st_mtim.tv_sec;
    found.accessSeconds = st.st_atim.tv_sec;
    found.changeSeconds = st.st_ctim.tv_sec;
    // The part of the size above 32 bits: a file of 5 GiB gives 1, and one below 4 GiB gives 0.
    found.sizeHigh = S_ISDIR(st.st_mode) ? 0 : uint32_t(uint64_t(st.st_size) >> 32);
}

// Examines entries from next on and leaves next just past the one returned. A skipped entry is
// stepped over by the loop, a found one by the increment before the return. At the end next stays
// put, so further calls report ERROR_NO_MORE_FILES again.
uint16_t advance(LongSearch& search, LongFound& found) {
    search.lastUse = ++searchUse;
    for (;; ++search.next) {
        if (!search.listing) {
            const std::vector<SystemDriveFile>& files = systemDriveFiles();
            if (search.next >= files.size()) return ERROR_NO_MORE_FILES;
            const SystemDriveFile& file = files[search.next];
            std::string name = shortText(file.name);
            if (!nameMatches(search.pattern, name)) continue;
            // These files all share one set of attributes, so a required bit outside it rules out
            // every one of them.
            if ((SYSTEM_FILE_ATTRIBUTES & search.required) != search.required) continue;
            found = LongFound{};
            found.info = {SYSTEM_FILE_ATTRIBUTES, SYSTEM_FILE_TIME, SYSTEM_FILE_DATE, file.size};
            found.writeSeconds = found.accessSeconds = found.changeSeconds =
                hostTimeFromDos(SYSTEM_FILE_TIME, SYSTEM_FILE_DATE);
            found.longName = name;
            ++search.next;
            return DOS_OK;
        }
        const Listing& listing = *search.listing;
        if (search.next >= listing.entries.size()) return ERROR_NO_MORE_FILES;
        const DirectoryEntry& entry = listing.entries[search.next];
        std::string longName = shownLongName(entry);
        std::string alias = shortText(entry.shortName);
        // Either name may match, so a pattern written for the 8.3 alias still finds an entry with
        // a long name.
        if (!nameMatches(search.pattern, longName) && !nameMatches(search.pattern, alias))
            continue;
        EntryInfo info;
        if (!entryInfo(listing, entry, info)) continue;   // gone since the search began
        // With only the directory bit allowed, a hidden directory leaves the hidden bit over and
        // is skipped.
        if ((info.attributes & SPECIAL_BITS & ~search.allowed) != 0) continue;
        if ((info.attributes & search.required) != search.required) continue;
        found = LongFound{};
        found.info = info;
        fillTimes(listing.fd, entry.hostName, found);
        found.longName = longName;
        // shortName stays empty when the alias differs from the long name at most in letter case.
        if (!sameIgnoringCase(longName, alias)) found.shortName = alias;
        ++search.next;
        return DOS_OK;
    }
}

// Turns a handle back into its slot. Zero, a number past the table and a closed or never used slot
// all give nullptr.
LongSearch* searchOf(uint16_t handle) {
    if (handle == 0 || handle > searches.size() || !searches[handle - 1].used) return nullptr;
    return &searches[handle - 1];
}

// Walks `path`, giving each existing component as `name` says (host name or alias).
template <typename Name>
uint16_t walkPath(const char* path, std::string& result, Name name) {
    DosPath parsed;
    if (uint16_t error = parseDosPath(path, false, parsed)) return error;
    Drive* d = driveAt(parsed.drive);
    if (d->noDisk) return driveNotReady(parsed.drive);
    result = std::string(1, char('A' + parsed.drive)) + ":\\";
    std::string hostRelative;
    // With no listing, as on the system drive, no component finds an entry: a single one is given
    // back as parsed, and a deeper path fails.
    ListingRef directory = d->system ? nullptr : listingOf(parsed.drive, "");
    for (size_t i = 0; i < parsed.components.size(); ++i) {
        bool last = i + 1 == parsed.components.size();
        if (i) result += '\\';
        const DirectoryEntry* entry = directory ? directory->find(parsed.components[i]) : nullptr;
        if (!entry) {
            if (!last) return ERROR_PATH_NOT_FOUND;
            // A missing last component is not an error, so the path of a file yet to be created
            // can be converted too.
            result += parsed.longFinal.empty() ? shortText(parsed.components[i]) : parsed.longFinal;
            break;
        }
        result += name(*entry);
        if (last) break;
        if (!entry->directory) return ERROR_PATH_NOT_FOUND;
        // Built from host names whichever form the result shows, since listingOf looks directories
        // up by them.
        hostRelative += (hostRelative.empty() ? "" : "/") + entry->hostName;
        directory = listingOf(parsed.drive, hostRelative);
    }
    return DOS_OK;
}

}  // namespace

// Falls back to the alias when the host name cannot be given as text.
std::string shownLongName(const DirectoryEntry& entry) {
    std::string text;
    if (!textOfHostName(entry.hostName, text)) return shortText(entry.shortName);
    return text;
}

uint16_t longPathName(const char* path, std::string& result) {
    return walkPath(path, result, shownLongName);
}

uint16_t shortPathName(const char* path, std::string& result) {
    return walkPath(path, result, [](const DirectoryEntry& entry) { return shortText(entry.shortName); });
}

uint16_t longFindFirst(const char* path, uint8_t allowed, uint8_t required, uint16_t& handle,
                       LongFound& found) {
    std::string text = path;
    // The pattern is split off before parsing, as the directory is parsed with wildcards refused:
    // "C:\DIR\*.txt" gives "C:\DIR\" and "*.txt", and "C:*.txt" gives "C:" and "*.txt".
    size_t split = text.find_last_of("\\/");
    std::string directoryText, pattern;
    if (split != std::string::npos) {
        directoryText = text.substr(0, split + 1);
        pattern = text.substr(split + 1);
    } else if (text.size() >= 2 && text[1] == ':') {
        directoryText = text.substr(0, 2);
        pattern = text.substr(2);
    } else {
        directoryText = ".";
        pattern = text;
    }
    if (pattern.empty()) return ERROR_FILE_NOT_FOUND;
    DosPath parsed;
    if (uint16_t error = parseDosPath(directoryText.c_str(), false, parsed))
        return error == ERROR_FILE_NOT_FOUND ? uint16_t(ERROR_PATH_NOT_FOUND) : error;
    Drive* d = driveAt(parsed.drive);
    if (d->noDisk) return driveNotReady(parsed.drive);
    LongSearch search;
    search.used = true;
    search.drive = parsed.drive;
    search.pattern = pattern;
    search.allowed = allowed;
    search.required = required;
    if (d->system) {
        if (!parsed.components.empty()) return ERROR_PATH_NOT_FOUND;
    } else {
        Located where;
        if (uint16_t error = locateParsed(std::move(parsed), where)) return error;
        // The root has no components and no entry of its own, so it must pass before the entry is
        // tested. The path is read from where because parsed has been moved from.
        if (!where.path.components.empty() && (!where.entry || !where.entry->directory))
            return ERROR_PATH_NOT_FOUND;
        search.listing = listingOf(where.path.drive, where.hostRelative);
        // advance takes a null listing to mean the system drive, so a failed one must not get
        // through.
        if (!search.listing) return ERROR_PATH_NOT_FOUND;
    }
    // Run before a slot is chosen, so a search that finds nothing uses no handle and pushes out no
    // other search.
    if (uint16_t error = advance(search, found)) return error;
    // A free slot, or the one unused the longest when a program never closed its searches.
    size_t slot = 0;
    for (size_t i = 0; i < searches.size(); ++i) {
        if (!searches[i].used) {
            slot = i;
            break;
        }
        if (searches[i].lastUse < searches[slot].lastUse) slot = i;
    }
    searches[slot] = std::move(search);
    handle = uint16_t(slot + 1);
    return DOS_OK;
}

// Running out of entries does not end the search: its slot stays in use until longFindClose or
// until a newer search takes it.
uint16_t longFindNext(uint16_t handle, LongFound& found) {
    LongSearch* search = searchOf(handle);
    if (!search) return ERROR_INVALID_HANDLE;
    return advance(*search, found);
}

// Resetting the slot frees it and drops its hold on the listing. Closing the same handle again
// then gives ERROR_INVALID_HANDLE, unless a new search has taken the slot.
uint16_t longFindClose(uint16_t handle) {
    LongSearch* search = searchOf(handle);
    if (!search) return ERROR_INVALID_HANDLE;
    *search = LongSearch{};
    return DOS_OK;
}

}  // namespace kernel

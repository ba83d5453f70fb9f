// DOS paths over host folders: parsing a DOS path into its drive and 8.3 components, the cached
// DOS view of host directories, and host access that never leaves the drive's folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kernel/files/names.h"

namespace kernel {

// A host timestamp this close to the moment it was read is not trusted to show a later change:
// a change within the same timestamp tick would leave it as it was.
constexpr int64_t TIMESTAMP_SETTLE_NANOSECONDS = 100'000'000;

// Every change the kernel makes to host files and folders (writes, creations, renames, times,
// attributes, whatever a secondary shell did) moves this count on. A host status found
// unchanged (a folder's for its listing, a parked file's) is taken as still unchanged without
// asking the host again only while this count and the watched folder's (host_watch.h) stand
// where they stood when it was read.
void noteHostChange();
uint64_t hostChangeCount();
// True when a status read at these counts still holds (see above); `watch` is the folder's.
bool hostStatusStands(int watch, uint64_t eventsThen, uint64_t changesThen);

struct DirectoryEntry {
    std::string hostName;
    ShortName shortName;
    bool directory = false;
    bool symlink = false;           // a link that stays inside the drive's folder
    // Attribute bits from the extended attribute, valid while the entry's ctime is unchanged.
    mutable int64_t attributeCtime = -1;
    mutable uint8_t storedAttributes = 0;
};

// One directory as DOS sees it. Immutable once built; a search keeps the one it started on.
struct Listing {
    uint8_t drive = 0;
    std::string hostRelative;       // "" for the root, else "a/b" (host names)
    int fd = -1;                    // the directory itself, for *at() calls
    dev_t device = 0;
    ino_t inode = 0;
    int64_t mtime = 0;              // nanoseconds
    int64_t builtAt = 0;
    uint16_t codePage = 0;
    // The folder's watch (host_watch.h), or -1: taken once the listing has been checked often.
    mutable int watch = -1;
    mutable uint32_t checks = 0;
    // The counts when the host's status was last found unchanged (never: checked is false).
    mutable bool checked = false;
    mutable uint64_t checkedAtEvents = 0, checkedAtChange = 0;
    std::vector<DirectoryEntry> entries;   // sorted by host name
    std::unordered_map<std::string_view, uint32_t> byShortName;
    ~Listing();

    const DirectoryEntry* find(const ShortName& name) const {
        auto it = byShortName.find(name.key());
        return it == byShortName.end() ? nullptr : &entries[it->second];
    }
    // The entry whose host name is `text` (code-page bytes), letter case aside.
    const DirectoryEntry* findHostName(std::string_view text) const;
};
using ListingRef = std::shared_ptr<const Listing>;

// A DOS path split: drive and the components below the root with . and .. resolved (".." at
// the root stays there). The last component may hold wildcards when allowed. A component that
// is no 8.3 name but names a host entry (letter case aside) stands as that entry's short name.
struct DosPath {
    uint8_t drive = 0;                  // 0 = A
    std::vector<ShortName> components;  // empty: the root
    bool trailingSlash = false;         // the text ended in '\' or '/'
    // A last component that is no 8.3 name and names no entry: its text, from which a new
    // entry takes its host name; the component is then a name no entry has.
    std::string longFinal;
};

// ERROR_INVALID_DRIVE, ERROR_PATH_NOT_FOUND (ill-formed or too long), else DOS_OK.
uint16_t parseDosPath(const char* path, bool wildcards, DosPath& out);
// The host name a new entry at `path` gets: its long text as given, or the 8.3 name lowered.
std::string newHostName(const DosPath& path);
// "C:\DIR\NAME.EXT" into `out` (MAX_DOS_PATH bytes); false when it does not fit.
bool formatDosPath(const DosPath& path, char* out);

// A located path: the listing of its parent directory and, when it exists, the final entry.
struct Located {
    DosPath path;
    ListingRef parent;                 // nullptr for the root itself
    const DirectoryEntry* entry = nullptr;
    std::string parentHost;            // the parent directory's host path below the root
    std::string hostRelative;          // the final object's, when it exists ("" for the root)
};

// Parses and walks `path` on a host drive (not the system drive). Errors: ERROR_INVALID_DRIVE,
// ERROR_PATH_NOT_FOUND (a directory on the way is missing), ERROR_NOT_READY after the
// critical error of a drive with no disk. A missing final component is not an error.
uint16_t locate(const char* path, bool wildcards, Located& out);
uint16_t locateParsed(DosPath path, Located& out);
// The listing of a directory below a drive's root, rebuilt when the host directory changed.
ListingRef listingOf(uint8_t drive, const std::string& hostRelative);
// Forgets the cached listing of a directory the kernel has just changed.
void invalidateListing(uint8_t drive, const std::string& hostRelative);
void clearListingCache();

// Opens `hostRelative` below the drive's root without leaving it (no escaping symlinks);
// -1 with errno set on failure.
int openBeneath(uint8_t drive, const std::string& hostRelative, int flags, mode_t mode = 0);

// "/proc/self/fd/N/NAME": a path for calls that have no *at() form (extended attributes).
std::string procPath(int directoryFd, std::string_view name);

}  // namespace kernel

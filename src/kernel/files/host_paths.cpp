// DOS path parsing, the per-directory listing cache, and host access confined beneath each
// drive's folder (openat2 with RESOLVE_BENEATH, or a component walk refusing every symlink).
#include "kernel/files/host_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/ascii.h"
#include "kernel/country/country.h"
#include "kernel/dos_errors.h"
#include "kernel/files/drives.h"
#include "kernel/files/files.h"
#include "kernel/files/host_watch.h"
#include "kernel/files/parked_files.h"

namespace kernel {

namespace {

// Each cached listing keeps its folder open through its own descriptor, so this also bounds how
// many descriptors the cache holds.
constexpr size_t LISTING_CACHE_SIZE = 64;

// lastUse takes its value from useCounter, which grows at every hit and insertion, so the smallest
// one marks the listing unused for longest.
struct CachedListing {
    ListingRef listing;
    uint64_t lastUse = 0;
};

// Never destroyed: freeing a big folder's listing entry by entry at exit is work for nothing.
std::unordered_map<std::string, CachedListing>& listingCache =
    *new std::unordered_map<std::string, CachedListing>;
uint64_t useCounter = 0;

bool isSlash(char c) { return c == '\\' || c == '/'; }

// The drive number is the first byte and the host path follows, so a drive's root has a key of one
// byte. A folder reached through two drive letters has a separate listing under each.
std::string cacheKey(uint8_t drive, const std::string& hostRelative) {
    std::string key(1, char(drive));
    key += hostRelative;
    return key;
}

int64_t nanoseconds(const struct timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

int64_t now() {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

// An empty directory means the drive's own folder and adds no slash: "" and "a" give "a", "a" and
// "b" give "a/b". A leading slash would make the path absolute and no longer relative to the
// drive's root descriptor.
std::string joinHost(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (!path.empty()) path += '/';
    path += name;
    return path;
}

// Without openat2: walk the components one by one and refuse every symlink on the way.
int openByWalk(int rootFd, const std::string& hostRelative, int flags, mode_t mode) {
    // `current` is the folder reached so far. For "a/b/c" the folders a and b are opened with
    // O_PATH as steps only, and c alone gets the caller's flags and mode.
    int current = rootFd;
    size_t start = 0;
    for (;;) {
        size_t slash = hostRelative.find('/', start);
        bool last = slash == std::string::npos;
        std::string part = hostRelative.substr(start, last ? std::string::npos : slash - start);
        if (part.empty()) part.push_back('.');   // the folder itself
        int next = last ? openat(current, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                        : openat(current, part.c_str(),
                                 O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The close below may change errno, and the caller needs the one from openat.
        int saved = errno;
        // The root descriptor belongs to the drive and stays open; the steps in between belong to
        // this walk.
        if (current != rootFd) close(current);
        if (next < 0) {
            errno = saved;
            return -1;
        }
        if (last) {
            struct stat st;
            // With O_PATH, O_NOFOLLOW does not fail on a final symlink but opens the link itself,
            // so that case is found here and refused with the same error as the others.
            if ((flags & O_PATH) && fstat(next, &st) == 0 && S_ISLNK(st.st_mode)) {
                close(next);
                errno = ELOOP;
                return -1;
            }
            return next;
        }
        current = next;
        start = slash + 1;
    }
}

// Counts changes this process makes, or is about to make, to the host, whatever the folder.
// Counting one too many only costs a fresh status check; leaving one out could let an old status
// pass as current.
uint64_t hostChanges = 0;
// Compared with the checks that had to read the folder's status. The count stops here while there
// is no watch, so later checks ask for one again.
constexpr uint32_t WATCH_AFTER_CHECKS = 16;
// Starting a watch visits every entry of the folder the host has in memory: a big folder is
// asked about each time instead.
constexpr size_t WATCH_MOST_ENTRIES = 4096;

// Reads a host folder into a new listing: status first, then the entries with their types, then
// the short names for the whole set. Returns null when the folder cannot be opened or read.
ListingRef buildListing(uint8_t drive, const std::string& hostRelative) {
    int fd = openBeneath(drive, hostRelative, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return nullptr;
    auto listing = std::make_shared<Listing>();
    // From here the listing owns the descriptor, and its destructor closes it on the early returns
    // below.
    listing->fd = fd;
    listing->drive = drive;
    listing->hostRelative = hostRelative;
    struct stat st;
    if (fstat(fd, &st) != 0) return nullptr;
    listing->device = st.st_dev;
    listing->inode = st.st_ino;
    // Taken before the entries are read: a change made during the reading moves the folder's time
    // past this value, and the next check then rejects the listing.
    listing->mtime = nanoseconds(st.st_mtim);
    listing->builtAt = now();
    listing->codePage = activeCodePage();

    // closedir closes the descriptor its stream was made from, so the stream gets a duplicate and
    // the listing keeps its own.
    DIR* dir = fdopendir(dup(fd));
    if (!dir) return nullptr;
    std::vector<DirectoryEntry>& entries = listing->entries;
    while (struct dirent* e = readdir(dir)) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        DirectoryEntry entry;
        unsigned char type = e->d_type;
        // Some file systems give no type with the name; it is then asked for without following
        // links, so that a symlink still reaches the test below.
        if (type == DT_UNKNOWN) {
            struct stat es;
            if (fstatat(fd, e->d_name, &es, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(es.st_mode) ? DT_DIR : S_ISREG(es.st_mode) ? DT_REG
                   : S_ISLNK(es.st_mode)                          ? DT_LNK : DT_UNKNOWN;
        }
        if (type == DT_LNK) {
            // Only links that resolve inside the drive are shown; the others do not exist.
            int target = openBeneath(drive, joinHost(hostRelative, name), O_PATH);
            struct stat ts;
            bool ok = target >= 0 && fstat(target, &ts) == 0;
            if (target >= 0) close(target);
            if (!ok) continue;
            // A link counts as what it points to, so one to a folder can be walked through like a
            // folder.
            type = S_ISDIR(ts.st_mode) ? DT_DIR : S_ISREG(ts.st_mode) ? DT_REG : DT_UNKNOWN;
            entry.symlink = true;
        }
        if (type != DT_DIR && type != DT_REG) continue;   // devices, pipes, sockets
        entry.directory = type == DT_DIR;
        entry.hostName = name;
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    // readdir promises no order. Sorting by bytes gives the same names the same order at every
    // build, before short names are assigned.
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.hostName < b.hostName; });
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const DirectoryEntry& e : entries) names.push_back(e.hostName);
    // Runs parallel to `names` and `entries`: element i of each belongs to the same host entry.
    std::vector<ShortName> shortNames(entries.size());
    // Named by the host folder, so that a SUBST letter and its drive show the same aliases.
    const Drive* d = driveAt(drive);
    assignShortNames(names, shortNames,
                     rememberedNames(d->hostRoot + "/" + hostRelative));
    listing->byShortName.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].shortName = shortNames[i];
        // The index stores positions in `entries`, so the entries must not be reordered or removed
        // after this.
        listing->byShortName.emplace(entries[i].shortName.key(), uint32_t(i));
    }
    return listing;
}

// Tells whether a cached listing may still be used. A watched folder with no event or own change
// since the last good check passes without a host call; otherwise the folder's status is read and
// compared.
bool stillCurrent(const Listing& listing, const Drive& d) {
    // The short names were made under the code page of that time, so a switch of code page makes
    // the listing stale though the folder is the same.
    if (listing.codePage != activeCodePage()) return false;
    if (listing.checked &&
        hostStatusStands(listing.watch, listing.checkedAtEvents, listing.checkedAtChange))
        return true;
    // A folder looked at again and again (a batch file's, every line) is watched from now on
    // (host_watch.h says when a watch is worth it). The status read below comes after the
    // watch began.
    if (listing.watch < 0 && listing.checks < WATCH_AFTER_CHECKS) ++listing.checks;
    if (listing.watch < 0 && listing.checks == WATCH_AFTER_CHECKS &&
        listing.entries.size() <= WATCH_MOST_ENTRIES)
        listing.watch = watchFolder(listing.fd);
    // Both counters are read before the status. A change that slips in between leaves them behind
    // the live counts, so the next call reads the status again instead of trusting this one.
    uint64_t eventsNow = hostEventCount(), changesNow = hostChangeCount();
    struct stat st;
    // Looked up by path from the drive's root, not through listing.fd: if the folder was renamed
    // and another took its place, the descriptor would still show the old one, while the path
    // shows a different inode.
    int r = listing.hostRelative.empty()
                ? fstatat(d.rootFd, "", &st, AT_EMPTY_PATH)
                : fstatat(d.rootFd, listing.hostRelative.c_str(), &st, 0);
    // Besides the same folder and time, the listing must have been built long enough after the
    // folder's last change. Within the settling time a second change could carry the same
    // timestamp, so such a listing is built anew at each request until the time has passed.
    bool unchanged = r == 0 && st.st_ino == listing.inode && st.st_dev == listing.device &&
                     nanoseconds(st.st_mtim) == listing.mtime &&
                     listing.builtAt - listing.mtime >= TIMESTAMP_SETTLE_NANOSECONDS;
    if (unchanged) {
        listing.checked = true;
        listing.checkedAtEvents = eventsNow;
        listing.checkedAtChange = changesNow;
    }
    return unchanged;
}

// A component no entry can have: shown for a long name that names nothing yet.
ShortName unmatchableName() {
    // The first eight bytes are 01h and the rest blanks.
    ShortName name;
    std::memset(name.text, ' ', sizeof name.text);
    std::memset(name.text, 0x01, 8);
    return name;
}

// The long components of `path` (texts, "" for 8.3 ones) become the short names of the host
// entries they name. Returns ERROR_PATH_NOT_FOUND when a directory on the way is not found;
// an unmatched last component stays in `longTexts`.
uint16_t resolveLongNames(DosPath& path, std::vector<std::string>& longTexts,
                          const std::vector<bool>& shortValid) {
    // Without a host folder there is nothing to look in, and the components stay as they were
    // parsed.
    Drive* d = driveAt(path.drive);
    if (!d || d->system || d->noDisk || d->rootFd < 0) return DOS_OK;
    std::string hostRelative;
    ListingRef directory = listingOf(path.drive, "");
    size_t count = path.components.size();
    for (size_t i = 0; i < count && directory; ++i) {
        const DirectoryEntry* entry = nullptr;
        if (!longTexts[i].empty()) {
            // The full text is tried against the host names first, so an existing long name wins
            // over the name cut to 8.3.
            entry = directory->findHostName(longTexts[i]);
            if (entry) path.components[i] = entry->shortName;
            if (entry || shortValid[i]) longTexts[i].clear();   // DOS cuts the name to 8.3
        }
        if (i + 1 == count) break;
        // Parts without a long match, and plain 8.3 ones, are found by short name, since the walk
        // needs the folder's host name to go on.
        if (!entry) entry = directory->find(path.components[i]);
        if (!entry || !entry->directory) break;
        hostRelative = joinHost(hostRelative, entry->hostName);
        directory = listingOf(path.drive, hostRelative);
    }
    // This also catches long parts behind the point where the walk stopped, which were not looked
    // up at all.
    for (size_t i = 0; i + 1 < count; ++i)
        if (!longTexts[i].empty()) return ERROR_PATH_NOT_FOUND;
    return DOS_OK;
}

}  // namespace

void noteHostChange() { ++hostChanges; }
uint64_t hostChangeCount() { return hostChanges; }

// Tells whether a status read when the counters had the given values still holds without asking
// the host again. It needs a live watch, as without one a change by another program would go
// unnoticed.
bool hostStatusStands(int watch, uint64_t eventsThen, uint64_t changesThen) {
    return watch >= 0 && watchesReliable() && eventsThen == hostEventCount() &&
           changesThen == hostChanges;
}

// Runs when the last reference goes, so dropping a listing from the cache does not close the
// folder under a caller that still holds it.
Listing::~Listing() {
    unwatchFolder(watch);
    if (fd >= 0) close(fd);
}

// Goes through the entries in byte order of their host names; when several match, the first in
// that order is taken. The pointer is good only while the listing lives.
const DirectoryEntry* Listing::findHostName(std::string_view text) const {
    for (const DirectoryEntry& entry : entries)
        if (hostNameMatches(entry.hostName, text)) return &entry;
    return nullptr;
}

// The path must have at least one component: the root has no last name to create.
std::string newHostName(const DosPath& path) {
    if (!path.longFinal.empty()) return hostNameOfText(path.longFinal);
    return newHostName(path.components.back());
}

// Opens a path relative to the drive's folder and returns a descriptor the caller owns, or -1 with
// errno set. An empty path opens the folder itself.
int openBeneath(uint8_t drive, const std::string& hostRelative, int flags, mode_t mode) {
    static bool noOpenat2 = false;
    Drive* d = driveAt(drive);
    if (!d || d->rootFd < 0) {
        errno = ENOENT;
        return -1;
    }
    const char* path = hostRelative.empty() ? "." : hostRelative.c_str();
    // Counted before the open and even if it fails, so that no status read earlier is trusted
    // after a file may have been created or cut.
    if (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) noteHostChange();
    if (!noOpenat2) {
        struct open_how how = {};
        how.flags = uint64_t(flags | O_CLOEXEC);
        // openat2 rejects a mode given without O_CREAT as invalid.
        how.mode = (flags & O_CREAT) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        int fd = int(syscall(SYS_openat2, d->rootFd, path, &how, sizeof how));
        // Only a kernel without the call leads to the walk, and that is remembered. Other errors
        // are final, so a path refused for leaving the folder is not tried a second way.
        if (fd >= 0 || errno != ENOSYS) return fd;
        noOpenat2 = true;
    }
    return openByWalk(d->rootFd, hostRelative, flags, mode);
}

// The path is good only in this process and while the descriptor stays open.
std::string procPath(int directoryFd, std::string_view name) {
    std::string path = "/proc/self/fd/" + std::to_string(directoryFd);
    if (!name.empty()) {
        path += '/';
        path += name;
    }
    return path;
}

// Gives the folder's listing from the cache if it still stands, else builds it. Null means the
// drive or the folder cannot be reached.
ListingRef listingOf(uint8_t drive, const std::string& hostRelative) {
    Drive* d = driveAt(drive);
    if (!d || d->rootFd < 0) return nullptr;
    std::string key = cacheKey(drive, hostRelative);
    auto it = listingCache.find(key);
    if (it != listingCache.end()) {
        if (stillCurrent(*it->second.listing, *d)) {
            it->second.lastUse = ++useCounter;
            return it->second.listing;
        }
        // Removed before the rebuild, so a folder that has gone leaves nothing behind in the
        // cache.
        listingCache.erase(it);
    }
    ListingRef listing = buildListing(drive, hostRelative);
    if (!listing) return nullptr;
    // Room is made before the insertion, so the cache never exceeds its limit. The search through
    // all entries is short at this size.
    if (listingCache.size() >= LISTING_CACHE_SIZE) {
        auto oldest = std::min_element(listingCache.begin(), listingCache.end(),
                                       [](const auto& a, const auto& b) {
                                           return a.second.lastUse < b.second.lastUse;
                                       });
        listingCache.erase(oldest);
    }
    listingCache[key] = CachedListing{listing, ++useCounter};
    return listing;
}

// To be called with the containing folder after an entry in it is made, renamed or removed. Parked
// files of that folder are dropped too, as their names may now mean something else.
void invalidateListing(uint8_t drive, const std::string& hostRelative) {
    noteHostChange();
    listingCache.erase(cacheKey(drive, hostRelative));
    dropParkedFiles(drive, hostRelative);
}

// For changes that cannot be tied to one folder, such as a replacement through a symlink, where
// the real file may lie elsewhere.
void clearListingCache() {
    noteHostChange();
    listingCache.clear();
    dropAllParkedFiles();
}

namespace {

// The last path parsed without long names, with all it was parsed against: a batch file is
// opened by the same name for every line.
struct ParsedPathMemo {
    bool valid = false;
    std::string text;
    bool wildcards = false;
    uint8_t currentDrive = 0;
    std::string currentDirectory;   // of the path's drive
    // Letters are upcased by code page, so the same text can parse differently under another.
    uint16_t codePage = 0;
    DosPath result;
};
ParsedPathMemo parsedPathMemo;

// The current directory is compared even for a path from the root, which does not depend on it;
// that costs at most one needless parse.
bool memoMatches(const ParsedPathMemo& memo, const char* path, bool wildcards, const Drive& d) {
    return memo.valid && memo.wildcards == wildcards && memo.currentDrive == getCurrentDrive() &&
           memo.codePage == activeCodePage() && memo.text == path &&
           memo.currentDirectory == d.currentDirectory;
}

}  // namespace

// Turns DOS text into a drive and a full list of components from the root, with "." and ".."
// worked out. `out` is written only on success.
uint16_t parseDosPath(const char* path, bool wildcards, DosPath& out) {
    DosPath result;
    const char* p = path;
    uint8_t drive = getCurrentDrive();
    if (p[0] && p[1] == ':') {
        uint8_t letter = asciiUpper(uint8_t(p[0]));
        if (letter < 'A' || letter > 'Z') return ERROR_INVALID_DRIVE;
        // "c:" gives 'C' - 'A' = 2.
        drive = uint8_t(letter - 'A');
        p += 2;
    }
    Drive* d = driveAt(drive);
    if (!d) return ERROR_INVALID_DRIVE;
    // Asked only after the drive was found, so a remembered path cannot bring back a drive that no
    // longer exists.
    if (memoMatches(parsedPathMemo, path, wildcards, *d)) {
        out = parsedPathMemo.result;
        return DOS_OK;
    }
    result.drive = drive;
    // Beside each component: its text when it is no 8.3 name (it may name a host entry), and
    // whether DOS could still read it as one, cut to 8.3.
    std::vector<std::string> longTexts;
    std::vector<bool> shortValid;
    bool anyLong = false;
    // A relative path starts from the drive's current directory: with GAMES\DOOM current on C,
    // "C:SAVE" becomes GAMES, DOOM, SAVE.
    if (!isSlash(*p)) {
        for (const char* c = d->currentDirectory; *c;) {
            const char* end = c;
            while (*end && *end != '\\') ++end;
            ShortName name;
            if (parseComponent(std::string_view(c, size_t(end - c)), false, name)) {
                result.components.push_back(name);
                longTexts.emplace_back();
                shortValid.push_back(true);
            }
            c = *end ? end + 1 : end;
        }
    }
    while (*p) {
        while (isSlash(*p)) ++p;
        if (!*p) break;
        const char* end = p;
        while (*end && !isSlash(*end)) ++end;
        std::string_view part(p, size_t(end - p));
        bool last = *end == 0;
        p = end;
        if (part == ".") continue;
        if (part == "..") {
            // At the root ".." has no effect, so "\..\A" is "\A". The three lists must shrink
            // together, as they are read by the same index later.
            if (!result.components.empty()) {
                result.components.pop_back();
                longTexts.pop_back();
                shortValid.pop_back();
            }
            continue;
        }
        bool wild = part.find_first_of("*?") != std::string_view::npos;
        ShortName name;
        // Wildcards are accepted only in the last part, and only if the caller asked for them.
        bool valid = parseComponent(part, wildcards && last, name) && !isDotEntry(name);
        std::string longText;
        if (!wild && isLongNameText(part)) {
            char shown[13];
            if (valid) formatShortName(name, shown);
            // `shown` is filled only for a valid name; `exact` is false otherwise, which keeps the
            // loop below from reading it.
            bool exact = valid && part.size() == std::strlen(shown);
            // The text counts as long if its 8.3 form differs by more than case. "readme.txt"
            // matches README.TXT and needs no lookup; "longfilename.txt" has 16 characters against
            // at most 12 and is kept.
            for (size_t i = 0; exact && i < part.size(); ++i)
                exact = upcase(uint8_t(part[i])) == uint8_t(shown[i]);
            if (!exact) longText = std::string(part);
        }
        if (!valid && longText.empty()) return last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        // A placeholder keeps the lists in step until the real short name is looked up.
        if (!valid) name = unmatchableName();
        anyLong = anyLong || !longText.empty();
        // A program's name can be as long as memory: more parts than a DOS path holds are
        // refused before they are gathered.
        if (result.components.size() >= MAX_DOS_PATH / 2) return ERROR_PATH_NOT_FOUND;
        result.components.push_back(name);
        longTexts.push_back(std::move(longText));
        shortValid.push_back(valid);
    }
    if (anyLong) {
        if (uint16_t error = resolveLongNames(result, longTexts, shortValid)) return error;
        // Still filled only when the last part matched no host entry and has no 8.3 reading;
        // newHostName then creates the file under this text.
        if (!result.components.empty()) result.longFinal = std::move(longTexts.back());
    }
    // Starts with the three characters of "C:\" and adds one per component for its separator, or
    // for the closing zero after the last: C:\A\B gives 3 + 2 + 2 = 7 for six characters.
    size_t total = 3;
    for (const ShortName& n : result.components) {
        char text[13];
        total += formatShortName(n, text) + 1;
    }
    if (total > MAX_DOS_PATH - 1) return ERROR_PATH_NOT_FOUND;
    // Read from the original text, because the loop above skips slashes and leaves no trace of one
    // at the end.
    size_t textLength = std::strlen(path);
    result.trailingSlash = textLength > 0 && isSlash(path[textLength - 1]);
    // Long names are resolved against the listings, which may change: only the others stay.
    parsedPathMemo.valid = !anyLong;
    if (!anyLong) {
        parsedPathMemo.text = path;
        parsedPathMemo.wildcards = wildcards;
        parsedPathMemo.currentDrive = getCurrentDrive();
        parsedPathMemo.currentDirectory = d->currentDirectory;
        parsedPathMemo.codePage = activeCodePage();
        parsedPathMemo.result = result;
    }
    out = std::move(result);
    return DOS_OK;
}

// Writes the path as text with its drive letter. When it is too long, false is returned and `out`
// is left untouched.
bool formatDosPath(const DosPath& path, char* out) {
    // The length is checked after each component, so the spare room must hold one more: a
    // backslash, up to 12 characters of name and the zero, 14 bytes.
    char buffer[MAX_DOS_PATH + 16];
    size_t length = 0;
    buffer[length++] = char('A' + path.drive);
    buffer[length++] = ':';
    buffer[length++] = '\\';
    for (size_t i = 0; i < path.components.size(); ++i) {
        if (i) buffer[length++] = '\\';
        length += formatShortName(path.components[i], buffer + length);
        if (length >= MAX_DOS_PATH) return false;
    }
    buffer[length] = 0;
    std::memcpy(out, buffer, length + 1);
    return true;
}

uint16_t locate(const char* path, bool wildcards, Located& out) {
    DosPath parsed;
    if (uint16_t error = parseDosPath(path, wildcards, parsed)) return error;
    return locateParsed(std::move(parsed), out);
}

// Walks the listings from the drive's root to the host entry. A missing folder on the way is an
// error, but a missing last name is not: `entry` stays null, and a caller that needs the file must
// test it.
uint16_t locateParsed(DosPath path, Located& out) {
    Located result;
    result.path = std::move(path);
    uint8_t drive = result.path.drive;
    Drive* d = driveAt(drive);
    // The drive must exist, which parseDosPath has made sure of for paths it gave out.
    if (d->noDisk) return driveNotReady(drive);
    if (d->system) return ERROR_PATH_NOT_FOUND;
    const std::vector<ShortName>& parts = result.path.components;
    ListingRef directory = listingOf(drive, "");
    if (!directory) return ERROR_PATH_NOT_FOUND;
    std::string hostRelative;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const DirectoryEntry* entry = directory->find(parts[i]);
        if (!entry || !entry->directory) return ERROR_PATH_NOT_FOUND;
        hostRelative = joinHost(hostRelative, entry->hostName);
        directory = listingOf(drive, hostRelative);
        if (!directory) return ERROR_PATH_NOT_FOUND;
    }
    // For C:\A\B.TXT with host names a and b.txt, parentHost is "a" and hostRelative becomes
    // "a/b.txt". Without an entry, hostRelative stays the parent's path.
    result.parentHost = hostRelative;
    // The root itself has neither parent nor entry, which is how callers tell it from a name that
    // was not found.
    if (!parts.empty()) {
        // Holding the listing here keeps `entry`, which points into it, valid even after the cache
        // drops it.
        result.parent = directory;
        if (!hasWildcards(parts.back())) result.entry = directory->find(parts.back());
        if (result.entry) hostRelative = joinHost(hostRelative, result.entry->hostName);
    }
    result.hostRelative = std::move(hostRelative);
    out = std::move(result);
    return DOS_OK;
}

}  // namespace kernel

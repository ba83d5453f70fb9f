// Find first/next (4Eh/4Fh) and the DTA. The DTA carries the pattern, the attributes and the
// position; the directory listing the search started on is kept in a small table of slots
// that the DTA names, so a copied DTA goes on where the original was.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "kernel/clock/clock.h"
#include "kernel/devices/devices.h"
#include "kernel/dos_errors.h"
#include "kernel/files/attributes.h"
#include "kernel/files/drives.h"
#include "kernel/files/files.h"
#include "kernel/files/host_paths.h"

namespace kernel {

namespace {

// Runs DOS wildcard searches as a walk over numbered positions in one directory. findFirst splits
// the last path component off as the pattern, locates the directory and lets advance look for the
// first match; findNext takes the record back from the DTA and calls advance again from the stored
// position. Both work on a local FindRecord and copy it to the DTA only on success, so a failed
// call leaves the DTA as it was. Searches on host drives share the slot table and its two
// counters, while the system drive needs no slot because its file list is indexed directly.
constexpr size_t SEARCH_SLOTS = 256;
constexpr uint16_t NO_SLOT = 0xFFFF;   // a search that can have no further match
// A zeroed record starts at the label. Directory entries follow the three special positions, so
// position 3 is entry 0 and position 7 is entry 4.
constexpr uint32_t POSITION_LABEL = 0, POSITION_DOT = 1, POSITION_DOT_DOT = 2,
                   POSITION_ENTRIES = 3;
// Read-only and archive are left out on purpose: files with those bits are found whatever
// attributes the search asks for.
constexpr uint8_t SPECIAL_BITS = ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_DIRECTORY;
constexpr uint8_t ATTRIBUTE_DEVICE = 0x40;   // what DOS reports for a device found by name

struct SearchSlot {
    ListingRef listing;        // nullptr: free
    uint32_t stamp = 0;
    uint64_t lastUse = 0;
};

SearchSlot slots[SEARCH_SLOTS];
// Kept to 24 bits because the record has three bytes for it; 0 is never handed out.
uint32_t stampCounter = 0;
uint64_t slotUse = 0;
FarPointer dta;

uint32_t get24(const uint8_t* p) { return p[0] | (p[1] << 8) | (uint32_t(p[2]) << 16); }
void put24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

// Blank-pads the label to 11 characters so that it can be matched against a pattern like any 8+3
// name.
ShortName labelName(const char* label) {
    ShortName name;
    std::memset(name.text, ' ', sizeof name.text);
    for (size_t i = 0; i < sizeof name.text && label[i]; ++i) name.text[i] = label[i];
    return name;
}

// Sets only the result fields; drive, pattern, position and slot stay as they are, because the
// next call needs them.
void fill(FindRecord& r, const ShortName& name, const EntryInfo& info) {
    r.attribute = info.attributes;
    r.time = info.time;
    r.date = info.date;
    r.size = info.size;
    char text[13];
    formatShortName(name, text);
    std::memcpy(r.name, text, sizeof text);
}

// An empty name describes the open directory itself. On failure `info` is left unchanged.
bool statInfo(int dirFd, const char* name, EntryInfo& info) {
    struct stat st;
    if (fstatat(dirFd, name, &st, name[0] ? 0 : AT_EMPTY_PATH) != 0) return false;
    info = infoFromStat(st, 0);
    return true;
}

// Goes on from the record's position; fills the next match or answers ERROR_NO_MORE_FILES.
uint16_t advance(FindRecord& r, const Listing* listing) {
    uint8_t drive = uint8_t(r.drive - 1);
    Drive* d = driveAt(drive);
    if (!d) return ERROR_NO_MORE_FILES;
    ShortName pattern;
    std::memcpy(pattern.text, r.pattern, sizeof pattern.text);
    uint8_t wanted = r.searchAttributes;
    // Without a listing the search is on the system drive, which has only a root.
    bool root = !listing || listing->hostRelative.empty();
    for (uint32_t position = get24(r.position);; ++position) {
        // Stored before the tests, so every way out leaves the record past this position: a match
        // at 5 stores 6, and the next call starts there.
        put24(r.position, position + 1);
        if (position == POSITION_LABEL) {
            if (!(wanted & ATTRIBUTE_VOLUME) || !root || !d->label[0]) continue;
            ShortName label = labelName(d->label);
            EntryInfo info;
            if (!matchesPattern(pattern, label)) continue;
            if (listing) statInfo(listing->fd, "", info);
            else info.time = SYSTEM_FILE_TIME, info.date = SYSTEM_FILE_DATE;
            // Overrides what the stat of the drive's folder gave; only its time and date are kept
            // for the label.
            info.attributes = ATTRIBUTE_VOLUME;
            info.size = 0;
            fill(r, label, info);
            // A label may have blanks inside ("MY DISK"): only the trailing ones are padding.
            std::string_view text(label.text, sizeof label.text);
            std::string_view base = text.substr(0, 8), extension = text.substr(8);
            base = base.substr(0, base.find_last_not_of(' ') + 1);
            extension = extension.substr(0, extension.find_last_not_of(' ') + 1);
            // "BACKUP 2024" splits into "BACKUP 2" and "024" and is shown as "BACKUP 2.024". The
            // longest result is 8 + 1 + 3 characters and a NUL, exactly the 13 bytes of the name
            // field.
            std::string shown(base);
            if (!extension.empty()) shown += "." + std::string(extension);
            std::memcpy(r.name, shown.c_str(), shown.size() + 1);
            return DOS_OK;
        }
        if (wanted == ATTRIBUTE_VOLUME) return ERROR_NO_MORE_FILES;   // the label alone
        if (position == POSITION_DOT || position == POSITION_DOT_DOT) {
            // A null listing counts as root, so the code below this test can use `listing`.
            if (root || !(wanted & ATTRIBUTE_DIRECTORY)) continue;
            ShortName dots;
            parseComponent(position == POSITION_DOT ? "." : "..", false, dots);
            EntryInfo info;
            if (!matchesPattern(pattern, dots) ||
                !statInfo(listing->fd, position == POSITION_DOT ? "" : "..", info))
                continue;
            fill(r, dots, info);
            return DOS_OK;
        }
        uint32_t index = position - POSITION_ENTRIES;
        if (!listing) {
            const std::vector<SystemDriveFile>& files = systemDriveFiles();
            if (index >= files.size()) return ERROR_NO_MORE_FILES;
            if (!matchesPattern(pattern, files[index].name)) continue;
            EntryInfo info{SYSTEM_FILE_ATTRIBUTES, SYSTEM_FILE_TIME, SYSTEM_FILE_DATE,
                           files[index].size};
            fill(r, files[index].name, info);
            return DOS_OK;
        }
        if (index >= listing->entries.size()) return ERROR_NO_MORE_FILES;
        const DirectoryEntry& entry = listing->entries[index];
        if (!matchesPattern(pattern, entry.shortName)) continue;
        if (entry.directory && !(wanted & ATTRIBUTE_DIRECTORY)) continue;
        EntryInfo info;
        if (!entryInfo(*listing, entry, info)) continue;   // gone since the search began
        // A special bit that was not asked for hides the entry. Hidden plus archive (22h) searched
        // with 10h leaves 02h and is skipped; searched with 12h it leaves 0 and is found.
        if (info.attributes & SPECIAL_BITS & ~wanted) continue;
        fill(r, entry.shortName, info);
        return DOS_OK;
    }
}

SearchSlot* slotOf(const FindRecord& r) {
    uint16_t index = uint16_t(r.slot[0] | (r.slot[1] << 8));
    // The bytes come from the program's memory, so the index is checked before the table is read;
    // the NO_SLOT bytes read back as FFFFh and end here too.
    if (index >= SEARCH_SLOTS) return nullptr;
    SearchSlot& slot = slots[index];
    if (!slot.listing || slot.stamp != get24(r.stamp)) return nullptr;
    return &slot;
}

// Takes the first free slot, or else the one used longest ago. The search that loses its slot gets
// no further matches, as its stamp no longer fits.
void bindSlot(FindRecord& r, ListingRef listing) {
    size_t chosen = 0;
    for (size_t i = 0; i < SEARCH_SLOTS; ++i) {
        if (!slots[i].listing) {
            chosen = i;
            break;
        }
        if (slots[i].lastUse < slots[chosen].lastUse) chosen = i;
    }
    stampCounter = (stampCounter + 1) & 0xFFFFFF;
    if (stampCounter == 0) stampCounter = 1;
    slots[chosen] = SearchSlot{std::move(listing), stampCounter, ++slotUse};
    r.slot[0] = uint8_t(chosen);
    r.slot[1] = uint8_t(chosen >> 8);
    put24(r.stamp, stampCounter);
}

// Accepts nullptr, which findNext passes for a system drive search.
void releaseSlot(SearchSlot* slot) {
    if (slot) *slot = SearchSlot{};
}

// A device exists in every directory that exists ("SUB\NUL", "C:\PRN.TXT"): found under its
// name as given, without the extension, dated now; there is nothing after it.
void deviceRecord(FindRecord& r, const ShortName& pattern) {
    ShortName name;
    std::memset(name.text, ' ', sizeof name.text);
    std::memcpy(name.text, pattern.text, 8);
    DosDateTime now = currentDateTime();
    EntryInfo info;
    info.attributes = ATTRIBUTE_DEVICE;
    // 13:45:30 gives 26624 + 1440 + 15 = 28079; seconds are kept in steps of two.
    info.time = uint16_t((now.hour << 11) | (now.minute << 5) | (now.second / 2));
    info.date = uint16_t(((now.year - 1980) << 9) | (now.month << 5) | now.day);
    info.size = 0;
    fill(r, name, info);
    r.slot[0] = r.slot[1] = uint8_t(NO_SLOT);
}

}  // namespace

// The counters run on, so a DTA from before the reset does not carry the stamp of a newly bound
// slot until the 24 bits wrap.
void resetSearches() {
    // Only the slots in use: writing the others would bring their pages into memory.
    for (SearchSlot& s : slots)
        if (s.listing || s.stamp != 0 || s.lastUse != 0) s = SearchSlot{};
}

FarPointer getDta() { return dta; }
void setDta(FarPointer p) { dta = p; }

uint16_t findFirst(const char* patternText, uint16_t attributes, uint8_t* dtaBytes) {
    DosPath path;
    if (uint16_t error = parseDosPath(patternText, true, path)) return error;
    uint8_t drive = path.drive;
    Drive* d = driveAt(drive);
    if (d->noDisk) return driveNotReady(drive);
    ShortName pattern;
    std::memset(pattern.text, ' ', sizeof pattern.text);   // "DIR\" matches nothing
    // What remains in `components` after the pattern is taken off is the directory to search.
    if (!path.trailingSlash && !path.components.empty()) {
        pattern = path.components.back();
        path.components.pop_back();
    }
    ListingRef listing;
    if (d->system) {
        if (!path.components.empty()) return ERROR_PATH_NOT_FOUND;
    } else {
        Located directory;
        if (uint16_t error = locateParsed(std::move(path), directory)) return error;
        // The root has no components and no entry of its own, so an entry is required only below
        // it.
        if (!directory.path.components.empty() && (!directory.entry || !directory.entry->directory))
            return ERROR_PATH_NOT_FOUND;
        listing = listingOf(drive, directory.hostRelative);
        if (!listing) return ERROR_PATH_NOT_FOUND;
    }
    FindRecord record{};
    record.drive = uint8_t(drive + 1);
    std::memcpy(record.pattern, pattern.text, sizeof record.pattern);
    record.searchAttributes = uint8_t(attributes);
    DeviceId device;
    // Checked after the directory was located, so a device name in a missing directory still gives
    // a path error.
    if (!hasWildcards(pattern) && attributes != ATTRIBUTE_VOLUME &&
        findDevice(patternText, device)) {
        deviceRecord(record, pattern);
        std::memcpy(dtaBytes, &record, sizeof record);
        return DOS_OK;
    }
    uint16_t result = advance(record, listing.get());
    if (result != DOS_OK) return result;
    // A name without wildcards matches one entry at most: nothing to keep for findNext.
    if (listing && attributes != ATTRIBUTE_VOLUME && hasWildcards(pattern))
        bindSlot(record, std::move(listing));
    else
        record.slot[0] = record.slot[1] = uint8_t(NO_SLOT);
    std::memcpy(dtaBytes, &record, sizeof record);
    return DOS_OK;
}

uint16_t findNext(uint8_t* dtaBytes) {
    FindRecord record;
    std::memcpy(&record, dtaBytes, sizeof record);
    Drive* d = record.drive ? driveAt(uint8_t(record.drive - 1)) : nullptr;
    // A search for the label alone has at most one result, which findFirst already gave.
    if (!d || record.searchAttributes == ATTRIBUTE_VOLUME) return ERROR_NO_MORE_FILES;
    SearchSlot* slot = nullptr;
    if (!d->system) {
        slot = slotOf(record);
        if (!slot) return ERROR_NO_MORE_FILES;
        // Marks the search as recently used, so bindSlot prefers to evict idle ones.
        slot->lastUse = ++slotUse;
    }
    uint16_t result = advance(record, slot ? slot->listing.get() : nullptr);
    if (result != DOS_OK) {
        // The listing is exhausted, so its slot is freed for other searches.
        releaseSlot(slot);
        return result;
    }
    std::memcpy(dtaBytes, &record, sizeof record);
    return DOS_OK;
}

}  // namespace kernel

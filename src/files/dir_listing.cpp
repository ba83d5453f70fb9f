// DIR's listing of one directory: the entries that pass the attribute filter, in DOS order or
// sorted in batches held in a DOS memory block, in the long, wide or bare form, the
// per-directory totals, and with /S the subdirectories after them.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dos/dos_call.h"
#include "dos/dos_memory.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "files/file_commands.h"
#include "kernel/files/files.h"
#include "kernel/memory/address_space.h"
#include "messages/messages.h"
#include "shell/break.h"
#include "shell/shell_state.h"
#include "text/date_time.h"

namespace {

constexpr uint8_t DIRECTORY_BIT = 0x10;
constexpr uint16_t SORT_BLOCK_PARAGRAPHS = 4096;   // 64 KB
constexpr uint16_t WIDE_COLUMNS = 5;
constexpr size_t LONG_PATH_SIZE = 261;   // a long path with its NUL

// The folders from the start of a /S walk down to the one being listed, by host identity: a
// link back to one of them (the folder itself, an ancestor) is not entered again.
constexpr int MAX_WALK_DEPTH = 64;   // far more than a DOS path has room for
kernel::HostIdentity walkPath[MAX_WALK_DEPTH];
int walkDepth = 0;

bool onWalkPath(const kernel::HostIdentity& identity) {
    for (int i = 0; i < walkDepth; ++i)
        if (walkPath[i] == identity) return true;
    return false;
}

// A folder of the walk that DOS cannot reach by its path: said, never a silently short listing.
void reportTooDeep(const char* parent, const char* name) {
    printError(MSG_PATH_TOO_DEEP_TO_LIST, parent, name);
}

struct SortBatch {
    uint16_t* order = nullptr;   // entry numbers, on the heap
    uint16_t segment = 0;        // the entries, in DOS memory
    uint16_t count = 0;
};

FindData* batchEntry(const SortBatch& batch, uint16_t index) {
    return reinterpret_cast<FindData*>(
        kernel::hostAddress(batch.segment, uint16_t(index * sizeof(FindData))));
}

bool isDots(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void lowerCase(char* text) {
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z') *text = char(*text - 'A' + 'a');
}

// The host name of an entry DOS shows under an alias, into `name`; false when it has none.
bool aliasedHostName(const FindData& entry, char* name, size_t size) {
    if (isDots(entry.name) || shell.dirListing.listedDirectory == nullptr) return false;
    char path[DIR_WORKING_PATH_SIZE + 16];
    size_t directoryLength = std::strlen(shell.dirListing.listedDirectory);
    if (directoryLength + std::strlen(entry.name) >= sizeof path) return false;
    std::memcpy(path, shell.dirListing.listedDirectory, directoryLength);
    std::strcpy(path + directoryLength, entry.name);
    char full[LONG_PATH_SIZE];
    if (dosLongPathName(path, full, sizeof full) != 0) return false;
    const char* last = std::strrchr(full, '\\');
    last = last != nullptr ? last + 1 : full;
    if (strcasecmp(last, entry.name) == 0 || std::strlen(last) >= size) return false;
    std::strcpy(name, last);
    return true;
}

uint16_t printLongEntry(const FindData& entry) {
    if (entry.name[0] == '.') {
        printMessage(MSG_DIR_WIDE_NAME, entry.name);
    } else {
        char base[13];
        std::strcpy(base, entry.name);
        const char* extension = "";
        if (char* dot = std::strrchr(base, '.')) {
            *dot = '\0';
            extension = dot + 1;
        }
        printMessage(MSG_DIR_NAME_AND_EXTENSION, base, extension);
    }
    if (entry.attributes & DIRECTORY_BIT) {
        printMessage(MSG_DIR_DIRECTORY_MARK);
    } else {
        char size[16];
        printMessage(MSG_DIR_FILE_SIZE, formatWithCommas(entry.size, size));
    }
    unsigned year = 1980 + (entry.date >> 9);
    if (!shell.switches.dir.fourDigitYear) year %= 100;
    char* date = formatDate(year, (entry.date >> 5) & 0x0F, entry.date & 0x1F);
    char* time = date ? formatTime(1, entry.time >> 11, (entry.time >> 5) & 0x3F, -1, 0) : nullptr;
    if (!date || !time) {
        heapFree(date);
        errorOutOfMemory();
        return 4;
    }
    char hostName[LONG_PATH_SIZE];
    if (aliasedHostName(entry, hostName, sizeof hostName))
        streamPrintf(standardOutput, " %s %s %s\n", date, time, hostName);
    else
        streamPrintf(standardOutput, " %s %s\n", date, time);
    heapFree(date);
    heapFree(time);
    return pageLine();
}

uint16_t printDirEntry(FindData& entry, uint16_t& column) {
    DirSettings& settings = shell.switches.dir;
    if (checkBreak(BREAK_COMMAND)) return 3;
    if (settings.lowerCase) lowerCase(entry.name);
    uint16_t status = 0;
    if (settings.wide) {
        char text[16];
        if (entry.attributes & DIRECTORY_BIT) {
            text[0] = '[';
            std::strcpy(text + 1, entry.name);
            std::strcat(text, "]");
        } else {
            std::strcpy(text, entry.name);
        }
        printMessage(MSG_DIR_WIDE_DIRECTORY, text);
        if (++column == WIDE_COLUMNS) {
            streamPutChar('\n', standardOutput);
            status = pageLine();
            column = 0;
        }
    } else if (settings.bare) {
        if (isDots(entry.name)) return 0;
        if (settings.recurse) streamPuts(shell.dirListing.listedDirectory, standardOutput);
        printMessage(MSG_DIR_BARE_NAME, entry.name);
        status = pageLine();
    } else {
        status = printLongEntry(entry);
        if (status == 4) return status;
    }
    if (checkBreak(BREAK_COMMAND)) return 3;
    return status;
}

uint16_t printBatch(SortBatch& batch, uint16_t& column) {
    for (uint16_t i = 0; i < batch.count; ++i) batch.order[i] = i;
    std::sort(batch.order, batch.order + batch.count, [&batch](uint16_t a, uint16_t b) {
        return compareDirEntries(*batchEntry(batch, a), *batchEntry(batch, b)) < 0;
    });
    uint16_t status = 0;
    for (uint16_t i = 0; i < batch.count && status == 0; ++i) {
        FindData entry = *batchEntry(batch, batch.order[i]);
        status = printDirEntry(entry, column);
    }
    batch.count = 0;
    return status;
}

// The sort buffers, or sorting switched off for the rest of the command when one fails.
bool startSorting(SortBatch& batch) {
    DirSettings& settings = shell.switches.dir;
    batch.order = static_cast<uint16_t*>(heapAllocate(SORT_BATCH_ENTRIES * sizeof(uint16_t)));
    if (!batch.order) {
        errorOutOfMemory();
        settings.sortUnavailable = true;
        return false;
    }
    batch.segment = allocateDosMemory(SORT_BLOCK_PARAGRAPHS, 0);
    if (!batch.segment) {
        heapFree(batch.order);
        batch.order = nullptr;
        errorDosMemory();
        settings.sortUnavailable = true;
        return false;
    }
    return true;
}

void stopSorting(SortBatch& batch) {
    if (batch.segment) releaseDosBlock(batch.segment);
    heapFree(batch.order);
    batch = SortBatch{};
}

// '\' ends the directory part; the heading shows it only for the root (C:\).
void printHeading(char* workingPath, size_t patternPosition) {
    DirSettings& settings = shell.switches.dir;
    if (shell.dirListing.separatorPending) {
        streamPutChar('\n', standardOutput);
        pageLine();
    }
    char saved = 0;
    if (patternPosition > 3) {
        saved = workingPath[patternPosition - 1];
        workingPath[patternPosition - 1] = '\0';
    }
    // "Directory of %s\n" with /S, " Directory of %s\n" without
    printMessage(settings.recurse ? MSG_DIR_HEADING_RECURSIVE : MSG_DIR_HEADING, workingPath);
    if (patternPosition > 3) workingPath[patternPosition - 1] = saved;
    pageLine();
    streamPutChar('\n', standardOutput);
    pageLine();
}

// False when `name` (and `extra`) would not fit behind position in the working path.
bool putAt(char* workingPath, size_t position, const char* name, const char* extra = "") {
    size_t length = std::strlen(name), more = std::strlen(extra);
    if (position + length + more + 1 > DIR_WORKING_PATH_SIZE) return false;
    std::memcpy(workingPath + position, name, length);
    std::memcpy(workingPath + position + length, extra, more + 1);
    return true;
}

uint16_t listSubdirectories(char* workingPath, size_t patternPosition, const char* pattern,
                            DirCounters& counters) {
    workingPath[patternPosition] = '\0';
    kernel::HostIdentity here;
    bool entered = walkDepth < MAX_WALK_DEPTH && kernel::hostIdentity(workingPath, here);
    if (entered) walkPath[walkDepth++] = here;
    uint16_t status = 0;
    FindData entry;
    uint16_t found = putAt(workingPath, patternPosition, "*.*")
                         ? dosFindFirst(workingPath,
                                        shell.switches.dir.searchAttributes | DIRECTORY_BIT, entry)
                         : 18;
    while (found == 0 && status == 0) {
        if ((entry.attributes & DIRECTORY_BIT) && !isDots(entry.name)) {
            if (shell.switches.dir.lowerCase) lowerCase(entry.name);
            kernel::HostIdentity child;
            if (!putAt(workingPath, patternPosition, entry.name, "\\")) {
                workingPath[patternPosition] = '\0';
                reportTooDeep(workingPath, entry.name);
            } else if (!kernel::hostIdentity(workingPath, child) || !onWalkPath(child)) {
                status = listDirectory(workingPath, patternPosition + std::strlen(entry.name) + 1,
                                       pattern, counters);
            }
        }
        if (status == 0) found = dosFindNext(entry);
    }
    workingPath[patternPosition] = '\0';
    if (entered) --walkDepth;
    return status;
}

void printTotals(uint32_t files, uint32_t bytes) {
    if (shell.switches.dir.bare) return;
    char text[16];
    printMessage(MSG_DIR_FILE_COUNT, formatWithCommas(files, text));
    printMessage(MSG_DIR_BYTE_COUNT, formatWithCommas(bytes, text));
    shell.dirListing.separatorPending = true;
    pageLine();
}

}  // namespace

uint16_t listDirectory(char* workingPath, size_t patternPosition, const char* pattern,
                       DirCounters& counters) {
    DirCounters own;
    uint16_t status = 0;
    SortBatch batch;
    bool sorting = dirSorting() && startSorting(batch);
    uint16_t column = 0;
    shell.dirListing.listedDirectory = workingPath;

    FindData entry;
    bool fits = putAt(workingPath, patternPosition, pattern);
    uint16_t found =
        fits ? dosFindFirst(workingPath, shell.switches.dir.searchAttributes, entry) : 18;
    workingPath[patternPosition] = '\0';
    // A folder the walk found but DOS will not search: its path is too long.
    if (walkDepth > 0 && (!fits || found == 3)) reportTooDeep(workingPath, "");
    bool headingPending = !shell.switches.dir.bare;
    for (; found == 0 && status == 0; found = dosFindNext(entry)) {
        const DirSettings& settings = shell.switches.dir;
        if ((entry.attributes & settings.attributeMask) != settings.attributeValue) continue;
        if (headingPending) {
            printHeading(workingPath, patternPosition);
            headingPending = false;
        }
        if (checkBreak(BREAK_COMMAND)) {
            status = 3;
            break;
        }
        if (entry.attributes & DIRECTORY_BIT) {
            ++own.directories;
        } else {
            ++own.files;
            own.bytes += entry.size;
        }
        if (sorting) {
            *batchEntry(batch, batch.count++) = entry;
            if (batch.count == SORT_BATCH_ENTRIES) status = printBatch(batch, column);
        } else {
            status = printDirEntry(entry, column);
        }
    }
    if (sorting) {
        if (status == 0) status = printBatch(batch, column);
        stopSorting(batch);
    }
    if (shell.switches.dir.wide && status == 0 && column != 0) {
        streamPutChar('\n', standardOutput);
        pageLine();
    }
    if (status == 0) {
        if (own.directories != 0 || own.files != 0) {
            printTotals(own.files, own.bytes);
        } else if (!shell.switches.dir.recurse) {
            errorFileNotFound();
            status = 2;
        }
    }
    if (shell.switches.dir.recurse && status == 0)
        status = listSubdirectories(workingPath, patternPosition, pattern, own);
    counters.files += own.files;
    counters.directories += own.directories;
    counters.bytes += own.bytes;
    return status;
}

// What the file commands share with each other and with their tests: DIR's settings and its
// pieces (the volume heading is VOL's too), number formatting, and the runtime-style error
// report that DEL and REN print. The command handlers themselves are in shell/commands.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/dos_call.h"

// DIR's per-command state, reset at the start of every DIR.
enum class SortKey : uint8_t { Name, Extension, Size, DateTime };
struct SortStep {
    SortKey key;
    bool reversed;
};
enum class DirectoryGrouping : uint8_t { None, First, Last };

constexpr uint16_t DIR_DEFAULT_SEARCH = 0x31;   // directories, read-only and archive
constexpr size_t MAX_SORT_KEYS = 4;
constexpr size_t SORT_BATCH_ENTRIES = 1524;
constexpr size_t DIR_WORKING_PATH_SIZE = 270;

struct DirSettings {
    bool fourDigitYear = false;
    bool recurse = false;
    bool pausePages = false;
    bool wide = false;
    bool bare = false;
    bool lowerCase = false;
    SortStep sortKeys[MAX_SORT_KEYS] = {};
    uint8_t sortKeyCount = 0;
    DirectoryGrouping groupDirectories = DirectoryGrouping::None;
    uint16_t searchAttributes = DIR_DEFAULT_SEARCH;
    uint8_t attributeMask = 0;
    uint8_t attributeValue = 0;
    uint16_t linesOnPage = 0;
    bool sortUnavailable = false;   // the sort buffers could not be had: unsorted from then on
};
static_assert(SORT_BATCH_ENTRIES * sizeof(FindData) <= 65536, "one batch fits its DOS block");

// The listing is sorted: sort keys or grouping asked for, and the sort buffers at hand.
bool dirSorting();

int16_t dirOptionHandler(const char* name, char letter, int polarity, const char* argument);
// The counters one listing adds to: files, directory entries (. and .. included), file bytes.
struct DirCounters {
    uint32_t files = 0;
    uint32_t directories = 0;
    uint32_t bytes = 0;
};

// Lists one file name or pattern; `directories` accumulates over the whole DIR command.
uint16_t listFileSpec(const char* filePattern, uint32_t& directories);
// Lists the directory in `workingPath` (DIR_WORKING_PATH_SIZE bytes, ending in '\' at
// patternPosition) for `pattern`, and with /S its subdirectories; adds to `counters`.
uint16_t listDirectory(char* workingPath, size_t patternPosition, const char* pattern,
                       DirCounters& counters);
// Negative, 0 or positive by the sort keys and the grouping of shell.switches.dir.
int compareDirEntries(const FindData& a, const FindData& b);
// Counts one output line; with /P runs the pause prompt once a screen is full. Status 0.
uint16_t pageLine();
// The volume heading of drive (0 = A): 0, 1 after message 15, 3 on Ctrl-Break.
uint16_t printVolumeHeading(uint8_t drive);

// Decimal digits with ',' between groups of three; `text` holds at least 14 characters.
char* formatWithCommas(uint32_t value, char* text);

// The runtime's error report on standard error: "subject: text of the DOS error".
void reportRuntimeError(const char* subject, uint16_t dosError);
const char* runtimeErrorText(uint16_t dosError);

// DIR: presets from DIRCMD, then each file name or pattern of the line in turn (the current
// directory without one): volume heading, the listing, the /S grand total, and the line with
// the directory count and the drive's free space.
#include <cstring>

#include "dos/dos_call.h"
#include "dos/heap.h"
#include "dos/stream.h"
#include "files/file_commands.h"
#include "files/paths.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/commands.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

namespace {

// Does nothing under bare output. It consumes a separator left pending by the listing as a blank
// line, then leaves one pending itself for whatever is printed next. The pageLine calls follow the
// output so that paging can keep count of it.
void printGrandTotal(const DirCounters& counters) {
    if (shell.switches.dir.bare) return;
    if (shell.dirListing.separatorPending) {
        streamPutChar('\n', standardOutput);
        pageLine();
    }
    printMessage(MSG_DIR_TOTAL_HEADING);
    pageLine();
    char text[16];
    printMessage(MSG_DIR_FILE_COUNT, formatWithCommas(counters.files, text));
    printMessage(MSG_DIR_BYTE_COUNT, formatWithCommas(counters.bytes, text));
    shell.dirListing.separatorPending = true;
    pageLine();
}

// The directory count comes from the caller because it runs across all names on the command line,
// while the free space is asked for here. If dosFreeSpace fails, freeBytes stays 0 and the line is
// still printed.
void printFreeSpace(uint32_t directories, char driveLetter) {
    if (shell.switches.dir.bare) return;
    char text[16];
    printMessage(MSG_DIR_DIRECTORY_COUNT, formatWithCommas(directories, text));
    uint16_t perCluster = 0, freeClusters = 0, bytesPerSector = 0, totalClusters = 0;
    // Clearing bit 0x20 folds the letter to upper case, and drives count from 1 here: 'c' becomes
    // 'C', which gives 3.
    uint8_t drive = uint8_t((driveLetter & ~0x20) - 'A' + 1);
    uint32_t freeBytes = 0;
    if (dosFreeSpace(drive, perCluster, freeClusters, bytesPerSector, totalClusters) == 0)
        freeBytes = uint32_t(perCluster) * freeClusters * bytesPerSector;
    printMessage(MSG_DIR_BYTES_FREE, formatWithCommas(freeBytes, text));
    pageLine();
}

}  // namespace

// Lists one name or pattern and returns 0, or a nonzero status that ends the command.
// `directories` is both input and output: the running count seeds the counters and is written back
// even after a failure.
uint16_t listFileSpec(const char* filePattern, uint32_t& directories) {
    char* resolved = resolvePath(filePattern);
    char* workingPath = resolved ? static_cast<char*>(heapResize(resolved, DIR_WORKING_PATH_SIZE))
                                 : nullptr;
    // Room for the directory, a '\' and the pattern "*.*" at least.
    if (!workingPath || std::strlen(workingPath) + 5 > DIR_WORKING_PATH_SIZE) {
        // When only the resize failed, `resolved` still owns the block and must be freed instead.
        heapFree(workingPath ? workingPath : resolved);
        errorOutOfMemory();
        return 4;
    }
    // Here drives count from 0, unlike in printFreeSpace: 'C' gives 2.
    uint16_t status = printVolumeHeading(uint8_t((workingPath[0] & ~0x20) - 'A'));
    DirCounters counters;
    counters.directories = directories;
    if (status == 0) {
        size_t length = std::strlen(workingPath);
        char* namePart = fileNamePart(workingPath);
        if (*namePart == '\0' || (fileAttributes(workingPath) & ATTR_DIRECTORY)) {
            if (!isSlash(workingPath[length - 1])) {
                workingPath[length++] = '\\';
                workingPath[length] = '\0';
            }
            status = listDirectory(workingPath, length, "*.*", counters);
        } else {
            char* pattern = heapDuplicate(namePart);
            if (!pattern) {
                errorOutOfMemory();
                status = 4;
            } else {
                *namePart = '\0';
                status = listDirectory(workingPath, size_t(namePart - workingPath), pattern,
                                       counters);
                heapFree(pattern);
            }
        }
    }
    directories = counters.directories;
    // With /S, an empty result over the whole tree is an error, and status 2 then also suppresses
    // the free space line.
    if (shell.switches.dir.recurse && status == 0) {
        if (counters.files != 0) {
            printGrandTotal(counters);
        } else {
            errorFileNotFound();
            status = 2;
        }
    }
    if (status == 0) printFreeSpace(directories, workingPath[0]);
    heapFree(workingPath);
    return status;
}

// Settings are reset first, then presets apply, then the line's own switches, so later ones can
// override earlier ones.
uint16_t commandDir(char* arguments) {
    shell.switches.dir = DirSettings{};
    if (applyPresetOptions("DIRCMD", dirOptionHandler) != 0) return 1;
    shell.switches.dir.linesOnPage = 0;
    int count = 0, options = 0;
    ArgumentList list = scanCommandArguments(arguments, dirOptionHandler, count, options);
    if (!list) return 1;
    uint32_t directories = 0;
    uint16_t status = 0;
    if (count == 0) {
        status = listFileSpec(".", directories);
    } else {
        // The list ends in a null pointer, and the first nonzero status skips the remaining names.
        for (int i = 0; list[i] && status == 0; ++i) status = listFileSpec(list[i], directories);
    }
    freeArgumentList(list);
    return status;
}

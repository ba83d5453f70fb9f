// COPY's work for one group: the first name's matches drive it, every other name of the chain
// and the destination are templates filled from each match. Text sources are copied line by
// line, binary ones in large blocks through DOS memory. A new file is written under a
// temporary name beside the destination and takes its place only once complete.
#include <cstring>

#include "dos/device_handles.h"
#include "dos/dos_call.h"
#include "dos/dos_memory.h"
#include "dos/library_state.h"
#include "dos/heap.h"
#include "dos/near_strings.h"
#include "dos/stream.h"
#include "files/copy.h"
#include "files/paths.h"
#include "kernel/clock/clock.h"
#include "kernel/files/files.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/bios_data.h"
#include "messages/messages.h"
#include "shell/break.h"
#include "shell/pipe_files.h"
#include "shell/shell_state.h"
#include "shell/signal_cleanup.h"

namespace {

constexpr uint8_t CTRL_Z = 0x1A;
constexpr uint16_t LARGEST_BLOCK = 61440;
constexpr uint16_t BLOCK_STEP = 4096;
constexpr uint16_t TICKS_BEFORE_PROGRESS = 270;   // about 15 seconds
constexpr uint16_t TICKS_PER_UPDATE = 18;         // about a second
constexpr size_t MAX_LINE_READ = 32767;

enum class Mode : uint8_t { Write, Append };

uint16_t biosTicks() {
    kernel::updateBiosTicks();
    return kernel::readWord(kernel::BIOS_DATA_SEGMENT, kernel::BIOS_TIMER_TICKS);
}

// What one found name F makes of the work: the destination and the file time to keep.
struct Work {
    const char* found;          // F
    char* destinationName;      // D, owned
    Mode mode;
    char* temporaryName = nullptr;   // what is written until it replaces D, owned
    bool carriesOld = false;         // append: D's old contents go into the stand-in first
    bool keepTime = false;
    uint16_t time = 0, date = 0;
};

// The temporary stand-in for D, removed.
void dropStandIn(const Work& work) {
    if (!work.temporaryName) return;
    holdFatalSignals();
    dosDelete(work.temporaryName);
    forgetTemporaryFile(work.temporaryName);
    releaseFatalSignals();
}

bool putInPlace(Work& work);

// The failure path of a write D could not take (or of D's old contents not carried over): the
// destination is closed, and removed when it was new; D itself stays as it was when a
// temporary file stood in for it.
CopyGo failUntouched(Work& work, Stream* destination) {
    closeStream(destination);
    if (work.temporaryName) dropStandIn(work);
    else if (work.mode == Mode::Write) dosDelete(work.destinationName);
    return CopyGo::Stop;
}

// The failure path of a source (missing, unreadable, stopped by a break): the same, except that
// an append keeps what was appended before the failure.
CopyGo fail(Work& work, Stream* destination) {
    if (work.mode != Mode::Append || !work.temporaryName) return failUntouched(work, destination);
    if (closeStream(destination) != 0) {
        dropStandIn(work);
        return CopyGo::Stop;
    }
    putInPlace(work);
    return CopyGo::Stop;
}

// A write D could not take (a full disk): reported, and ERRORLEVEL 1 says so to a batch file.
void writeFailed(const Work& work) {
    errorWriteFile(work.destinationName);
    shell.errorLevel = 1;
}

// "D:\DIR\" of "D:\DIR\NAME.EXT" ("." for a bare name), owned.
char* directoryOf(const char* path) {
    const char* end = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') end = p + 1;
    return end ? copyPrefix(path, size_t(end - path)) : heapDuplicate(".");
}

// D for writing. A file (there or not) gets a temporary stand-in beside it, so that a full disk,
// a failed read or a source that is D after all never costs the old D; for an append the
// stand-in gets D's contents first (carryOverOld). A device and a read-only file are written
// directly (the open reports what goes wrong there), and so is an append to what is no plain
// file.
Stream* openDestination(Work& work) {
    bool append = work.mode == Mode::Append;
    if (!append) normaliseDeviceName(work.destinationName);
    bool standIn = false;
    int handle = dosOpen(work.destinationName, OPEN_READ);
    if (handle >= 0) {
        standIn = !isDeviceHandle(uint16_t(handle)) &&
                  (fileAttributes(work.destinationName) & ATTR_WRITABLE);
        dosClose(uint16_t(handle));
        work.carriesOld = append && standIn;
    } else {
        standIn = !append && dosLibrary.lastError == 2;   // not there yet
    }
    if (!standIn)
        return append ? openStreamByName(work.destinationName, "ab")
                      : openStream(work.destinationName, "wb");
    char* directory = directoryOf(work.destinationName);
    work.temporaryName = directory ? createTempFileIn(directory, ".$$$") : nullptr;
    heapFree(directory);
    return work.temporaryName ? openStream(work.temporaryName, "wb") : nullptr;
}

// An append's stand-in starts as a copy of D, byte for byte. Any failure leaves D untouched.
CopyGo carryOverOld(Work& work, Stream* destination) {
    if (!work.carriesOld) return CopyGo::On;
    Stream* old = openStream(work.destinationName, "rb");
    if (!old) {
        errorOpenFile(work.destinationName);
        return failUntouched(work, destination);
    }
    uint16_t result = copyBlocks(destination, old);
    closeStream(old);
    switch (result) {
        case 0: return CopyGo::On;
        case 1: errorReadFile(work.destinationName); break;
        case 2: writeFailed(work); break;
        default: errorCopyFailed(); break;
    }
    return failUntouched(work, destination);
}

// The complete stand-in takes D's place.
bool putInPlace(Work& work) {
    if (!work.temporaryName) return true;
    holdFatalSignals();
    bool replaced = kernel::replaceFile(work.temporaryName, work.destinationName) == 0;
    if (!replaced) dosDelete(work.temporaryName);
    forgetTemporaryFile(work.temporaryName);
    releaseFatalSignals();
    return replaced;
}

CopyGo copyLines(Work& work, Stream* destination, Stream* source) {
    char* buffer = nullptr;
    size_t size = 0;
    if (allocateLargestBuffer(&buffer, &size) != 0) {
        errorOutOfMemory();
        return fail(work, destination);
    }
    int limit = int(size > MAX_LINE_READ + 1 ? MAX_LINE_READ + 1 : size);
    while (streamGetLine(buffer, limit, source)) {
        size_t length = std::strlen(buffer);
        bool lineEnd = length > 0 && buffer[length - 1] == '\n';
        if (lineEnd) --length;
        streamWrite(buffer, length, destination);
        if (lineEnd) streamWrite("\r\n", 2, destination);
        if (streamFailed(destination)) break;
    }
    heapFree(buffer);
    return CopyGo::On;
}

// Makes D as long as S before copying, so that a full disk shows before any data moves.
bool reserveSpace(Stream* destination, uint32_t length) {
    uint32_t position = 0;
    return dosSeek(destination->handle, 0, int32_t(length), position) == 0 &&
           dosTruncate(destination->handle) == 0 &&
           dosSeek(destination->handle, 0, 0, position) == 0;
}

uint32_t streamLength(Stream* stream) {
    uint32_t here = 0, end = 0;
    dosSeek(stream->handle, 1, 0, here);
    dosSeek(stream->handle, 2, 0, end);
    dosSeek(stream->handle, 0, int32_t(here), here);
    return end;
}

CopyGo copyBinary(Work& work, Stream* destination, Stream* source, bool singleSource,
                  const char* sourceName) {
    bool reserved = false;
    if (work.mode == Mode::Write && singleSource && !isDeviceHandle(source->handle) &&
        !isDeviceHandle(destination->handle)) {
        uint32_t length = streamLength(source);
        if (!reserveSpace(destination, length)) {
            errorDiskFull(work.destinationName, length);
            shell.errorLevel = 1;
            return failUntouched(work, destination);
        }
        reserved = true;
    }
    streamFlush(destination);   // what earlier names of the chain left in the buffer
    switch (copyBlocks(destination, source)) {
        case 0: break;
        case 1: errorReadFile(sourceName); return fail(work, destination);
        case 2: writeFailed(work); return failUntouched(work, destination);
        default: errorCopyFailed(); return fail(work, destination);
    }
    if (reserved && dosTruncate(destination->handle) != 0) {
        writeFailed(work);
        return failUntouched(work, destination);
    }
    return CopyGo::On;
}

// One source of the chain into D; `source` is open already for the first one.
CopyGo copySource(Work& work, Stream* destination, const CopyItem& item, Stream* source,
                  bool first, bool singleSource) {
    char* name = applyWildcardName(item.name, work.found);
    if (!name) {
        errorOutOfMemory();
        closeStream(source);
        return fail(work, destination);
    }
    if (!source) source = openStreamByName(name, (item.mode & COPY_ASCII) ? "rt" : "rb");
    if (!source) {
        errorOpenFile(name);
        heapFree(name);
        return fail(work, destination);
    }
    if (isDeviceHandle(source->handle)) {
        work.keepTime = false;
        if (!(item.mode & COPY_BINARY)) source->text = true;   // nothing has been read yet
    }
    const char* arrow = first && work.mode == Mode::Write ? "=>" : "=>>";
    printMessage(MSG_COPY_LINE, name, arrow, work.destinationName);
    CopyGo go = CopyGo::On;
    if (checkBreak(BREAK_COMMAND)) {
        go = fail(work, destination);
    } else {
        go = source->text ? copyLines(work, destination, source)
                          : copyBinary(work, destination, source, singleSource, name);
        if (go == CopyGo::On && streamFailed(source)) {
            errorReadFile(name);
            go = fail(work, destination);
        } else if (go == CopyGo::On && streamFailed(destination)) {
            writeFailed(work);
            go = failUntouched(work, destination);
        }
        if (go == CopyGo::On && checkBreak(BREAK_COMMAND)) go = fail(work, destination);
    }
    closeStream(source);
    heapFree(name);
    return go;
}

// The overwrite question, asked only for a line typed at the keyboard.
enum class Overwrite : uint8_t { Go, Skip, Stop };
Overwrite askOverwrite(const Work& work) {
    CopySwitches& switches = shell.switches.copy;
    if (!shell.lineFromKeyboard || work.mode != Mode::Write || switches.overwriteWithoutAsking)
        return Overwrite::Go;
    int handle = dosOpen(work.destinationName, OPEN_READ);
    if (handle < 0) return Overwrite::Go;
    bool device = isDeviceHandle(uint16_t(handle));
    dosClose(uint16_t(handle));
    if (device) return Overwrite::Go;
    switch (askUser(MSG_OVERWRITE, work.destinationName)) {
        case PromptAnswer::Yes: return Overwrite::Go;
        case PromptAnswer::No: return Overwrite::Skip;
        case PromptAnswer::All: switches.overwriteWithoutAsking = true; return Overwrite::Go;
        default: return Overwrite::Stop;
    }
}

// The chain from `first` into D; false ends the whole command.
CopyGo copyChain(Work& work, const CopyItem* first) {
    for (const CopyItem* item = first; item; item = item->nextInChain) {
        char* name = applyWildcardName(item->name, work.found);
        int same = name ? sameFile(name, work.destinationName) : -1;
        heapFree(name);
        if (same < 0) {
            errorOutOfMemory();
            return CopyGo::Stop;
        }
        if (same == 1) {
            errorCopyToItself(work.destinationName);
            return CopyGo::Stop;
        }
    }
    Overwrite answer = askOverwrite(work);
    if (answer == Overwrite::Skip) return CopyGo::On;
    if (answer == Overwrite::Stop || checkBreak(BREAK_COMMAND)) return CopyGo::Stop;

    char* firstName = applyWildcardName(first->name, work.found);
    if (!firstName) {
        errorOutOfMemory();
        return CopyGo::Stop;
    }
    Stream* source = openStreamByName(firstName, (first->mode & COPY_ASCII) ? "rt" : "rb");
    if (!source) {
        errorOpenFile(firstName);   // the destination is not touched
        heapFree(firstName);
        return CopyGo::Stop;
    }
    heapFree(firstName);
    Stream* destination = openDestination(work);
    if (!destination) {
        dropStandIn(work);
        closeStream(source);
        errorOpenFile(work.destinationName);
        return CopyGo::Stop;
    }

    if (carryOverOld(work, destination) == CopyGo::Stop) {
        closeStream(source);
        return CopyGo::Stop;
    }
    bool singleSource = first->nextInChain == nullptr;
    work.keepTime = singleSource && !isDeviceHandle(source->handle) &&
                    dosGetFileTime(source->handle, work.time, work.date) == 0;
    const CopyItem* last = first;
    for (const CopyItem* item = first; item; item = item->nextInChain) {
        if (copySource(work, destination, *item, item == first ? source : nullptr, item == first,
                       singleSource) == CopyGo::Stop)
            return CopyGo::Stop;   // the failure path has closed the destination
        last = item;
    }
    if (last->mode & COPY_ASCII) streamPutChar(CTRL_Z, destination);
    streamFlush(destination);
    if (work.keepTime) dosSetFileTime(destination->handle, work.time, work.date);
    if (streamFailed(destination)) {
        writeFailed(work);
        return failUntouched(work, destination);
    }
    if (closeStream(destination) != 0 || !putInPlace(work)) {
        writeFailed(work);
        dropStandIn(work);
        return CopyGo::Stop;
    }
    return CopyGo::On;
}

CopyGo copyFiles(const char* destinationTemplate, const char* firstName, const CopyItem* first,
                 Mode mode) {
    FindData found;
    bool searching = hasWildcards(firstName);
    if (searching) {
        if (dosFindFirst(firstName, 0x21, found) != 0) {
            errorNamedFileNotFound(firstName);
            return CopyGo::Stop;
        }
    } else {
        std::strncpy(found.name, fileNamePart(firstName), sizeof found.name - 1);
        found.name[sizeof found.name - 1] = '\0';
    }
    for (;;) {
        Work work{found.name, applyWildcardName(destinationTemplate, found.name), mode};
        if (!work.destinationName) {
            errorOutOfMemory();
            return CopyGo::Stop;
        }
        CopyGo go = copyChain(work, first);
        heapFree(work.destinationName);
        heapFree(work.temporaryName);
        if (go == CopyGo::Stop) return go;
        if (!searching || dosFindNext(found) != 0) return CopyGo::On;
    }
}

}  // namespace

CopyGo copyGroup(const CopyItem* group, const char* destination) {
    int same = sameFile(group->name, destination);
    if (same < 0) {
        errorOutOfMemory();
        return CopyGo::Stop;
    }
    if (same == 0) return copyFiles(destination, group->name, group, Mode::Write);
    // The destination is the first source: the others are appended to it.
    if (!group->nextInChain) {
        errorCopyToItself(destination);
        return CopyGo::Stop;
    }
    return copyFiles(destination, group->name, group->nextInChain, Mode::Append);
}

uint16_t copyBlocks(Stream* destination, Stream* source) {
    uint16_t size = LARGEST_BLOCK, segment = 0;
    for (; size >= BLOCK_STEP; size = uint16_t(size - BLOCK_STEP))
        if ((segment = allocateDosMemory(bytesToParagraphs(size), 0)) != 0) break;
    if (!segment) return 3;
    bool device = isDeviceHandle(source->handle) != 0;
    char* progress = fetchMessage(device ? MSG_COPIED_UNKNOWN_TOTAL : MSG_COPIED_OF_TOTAL);
    uint32_t total = device ? 0 : streamLength(source);
    uint16_t start = biosTicks(), lastUpdate = start;
    bool showing = false;
    uint32_t copied = 0;
    uint16_t result = 0;
    for (;;) {
        uint16_t done = 0, written = 0;
        if (dosReadFar(source->handle, {segment, 0}, size, done) != 0) {
            result = 1;
            break;
        }
        if (done == 0) break;
        if (dosWriteFar(destination->handle, {segment, 0}, done, written) != 0 || written < done) {
            result = 2;
            break;
        }
        copied += done;
        uint16_t now = biosTicks();
        if (!showing && uint16_t(now - start) > TICKS_BEFORE_PROGRESS)
            showing = isDeviceHandle(1) != 0;
        if (uint16_t(now - lastUpdate) > TICKS_PER_UPDATE) {
            if (showing && progress) {
                streamPrintf(standardOutput, progress, static_cast<unsigned long>(copied / 1024),
                             static_cast<unsigned long>(total / 1024));
                streamFlush(standardOutput);
            }
            if (checkBreak(BREAK_COMMAND)) {
                result = 3;
                break;
            }
            lastUpdate = now;
        }
    }
    if (showing) {
        streamPrintf(standardOutput, "%30s\r", "");
        streamFlush(standardOutput);
    }
    releaseDosBlock(segment);
    heapFree(progress);
    return result;
}

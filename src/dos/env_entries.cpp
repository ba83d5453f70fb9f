// The environment block format: queries and in-place edits of NAME=value entries. All moves
// are overlapping far moves inside the block; sizes and offsets are 16-bit.
#include "environment.h"

#include <cstring>

#include "dos/country_info.h"
#include "dos/dos_call.h"
#include "dos/dos_memory.h"
#include "dos/far_memory.h"
#include "dos/heap.h"
#include "kernel/process/process.h"


namespace {

// Reads and edits the block format: NUL-ended NAME=value strings from offset 0, an empty string as
// terminator, a count word, then that many trailer strings. No length is stored, so queries walk
// the strings, and the bytes used end where the last trailer string ends. An insertion or
// replacement checks the room, lets shiftTail move what lies behind the entry, terminator and
// trailer included, and then writes its text. envSetVariable joins the exact lookup with
// replacing, deleting or appending.
constexpr uint16_t MAX_NAME_AND_VALUE = 32765;

FarPointer at(uint16_t segment, uint16_t offset) { return {segment, offset}; }
uint8_t byteAt(uint16_t segment, uint16_t offset) { return kernel::readByte(segment, offset); }

// Offset just past the NUL of the string at `offset`.
uint16_t stringEnd(uint16_t segment, uint16_t offset) {
    return uint16_t(offset + farStrLen(at(segment, offset)) + 1);
}

// Whether the entry at `offset` belongs to `name` (n bytes, then '=').
bool entryIsNamed(uint16_t segment, uint16_t offset, const char* name, uint16_t length) {
    // Testing for '=' first rejects names of another length cheaply. The probe may land beyond a
    // shorter entry, but the comparison below then fails at that entry's NUL.
    if (byteAt(segment, uint16_t(offset + length)) != '=') return false;
    for (uint16_t i = 0; i < length; ++i)
        if (byteAt(segment, uint16_t(offset + i)) != uint8_t(name[i])) return false;
    return true;
}

void writeText(uint16_t segment, uint16_t& offset, const char* text, size_t length) {
    farFromNear(at(segment, offset), text, uint16_t(length));
    offset = uint16_t(offset + length);
}

// Moves everything from `from` up to the bytes used by `delta` bytes (either way).
void shiftTail(uint16_t segment, uint16_t from, int32_t delta) {
    // The used size comes from walking the strings, so the tail has to move before new text
    // overwrites the old entry.
    uint16_t used = envBytesUsed(segment);
    if (from >= used || delta == 0) return;
    farMemMove(at(segment, uint16_t(from + delta)), at(segment, from), uint16_t(used - from));
}

}  // namespace

uint16_t currentEnvironment() { return kernel::readWord(ownPsp(), kernel::PSP_ENVIRONMENT); }
void setCurrentEnvironment(uint16_t segment) {
    kernel::writeWord(ownPsp(), kernel::PSP_ENVIRONMENT, segment);
}
uint16_t envResolve(uint16_t segment) { return segment ? segment : currentEnvironment(); }

// An empty block answers 0, the position of its terminator; segment 0 also answers 0 and is not
// resolved here.
uint16_t envVariablesLength(uint16_t segment) {
    if (!segment) return 0;
    if (byteAt(segment, 0) == 0) return 0;
    uint16_t offset = 0;
    while (byteAt(segment, offset) != 0) offset = stringEnd(segment, offset);
    return offset;
}

// Adds delta to the count word right after the terminator and returns the new count; a delta of 0
// only reads.
uint16_t envTrailerCount(uint16_t segment, int16_t delta) {
    segment = envResolve(segment);
    if (!segment) return 0;
    uint16_t at = uint16_t(envVariablesLength(segment) + 1);
    uint16_t count = uint16_t(kernel::readWord(segment, at) + delta);
    if (delta) kernel::writeWord(segment, at, count);
    return count;
}

uint16_t envTrailerEnd(uint16_t segment, uint16_t n) {
    segment = envResolve(segment);
    if (!segment || envTrailerCount(segment, 0) < n) return 0;
    // The 3 skips the terminator and the count word, so n = 0 gives the start of the first trailer
    // string.
    uint16_t offset = uint16_t(envVariablesLength(segment) + 3);
    for (uint16_t i = 0; i < n; ++i) offset = stringEnd(segment, offset);
    return offset;
}

uint16_t envBytesUsed(uint16_t segment) {
    segment = envResolve(segment);
    return segment ? envTrailerEnd(segment, envTrailerCount(segment, 0)) : 0;
}

uint16_t envBytesFree(uint16_t segment) {
    if (!segment) return 0;
    return uint16_t(dosBlockBytes(segment) - envBytesUsed(segment));
}

// Matches letter case exactly and returns the first hit. Segment 0 counts as absent, so callers
// resolve it first.
uint16_t envFindEntry(uint16_t segment, const char* name) {
    if (!segment || !name) return ENV_NOT_FOUND;
    uint16_t length = uint16_t(std::strlen(name));
    for (uint16_t offset = 0; byteAt(segment, offset) != 0; offset = stringEnd(segment, offset))
        if (entryIsNamed(segment, offset, name, length)) return offset;
    return ENV_NOT_FOUND;
}

char* envGetValueCopy(uint16_t segment, const char* name) {
    segment = envResolve(segment);
    uint16_t offset = envFindEntry(segment, name);
    if (offset == ENV_NOT_FOUND) return nullptr;
    // A found entry implies that name is not null. With PATH found at offset 10, the value starts
    // at 15.
    return farStrDup(at(segment, uint16_t(offset + std::strlen(name) + 1)));
}

uint16_t envForEach(uint16_t segment, EnvEntryCallback callback, void* argument) {
    segment = envResolve(segment);
    if (!segment || !callback) return 0xFFFF;
    uint16_t offset = 0;
    while (byteAt(segment, offset) != 0) {
        uint16_t result = callback(argument, segment, offset);
        if (result) return result;
        if (byteAt(segment, offset) == 0) return 0;   // the callback removed the last entry
        offset = stringEnd(segment, offset);
    }
    return 0;
}

// Sorts matching entries into exact and caseless ones and notes repeats of either. Repeated
// caseless matches stay usable, while an exact duplicate sets a bit of ENV_MATCH_UNUSABLE. Looking
// up path among Path= and PATH= gives 28h and rewrites the buffer to Path, the first hit.
uint16_t envMatchName(uint16_t segment, char* name) {
    if (!name) return ENV_MATCH_NAME_MISSING;
    segment = envResolve(segment);
    if (!segment) return ENV_MATCH_NO_ENVIRONMENT;
    uint16_t length = uint16_t(std::strlen(name));
    uint16_t flags = 0;
    uint16_t remembered = ENV_NOT_FOUND;
    for (uint16_t offset = 0; byteAt(segment, offset) != 0; offset = stringEnd(segment, offset)) {
        if (byteAt(segment, uint16_t(offset + length)) != '=') continue;
        if (entryIsNamed(segment, offset, name, length)) {
            flags |= (flags & ENV_MATCH_EXACT) ? ENV_MATCH_DUPLICATE : ENV_MATCH_EXACT;
            continue;
        }
        bool equal = true;
        for (uint16_t i = 0; i < length && equal; ++i)
            equal = upcaseChar(byteAt(segment, uint16_t(offset + i))) == upcaseChar(uint8_t(name[i]));
        if (!equal) continue;
        if (!(flags & (ENV_MATCH_EXACT | ENV_MATCH_CASELESS))) remembered = offset;
        flags |= (flags & ENV_MATCH_CASELESS) ? ENV_MATCH_CASE_DUPLICATE : ENV_MATCH_CASELESS;
    }
    if (flags == 0) return ENV_MATCH_NOT_FOUND;
    // An exact match leaves the name alone. The stored name has the same length, so the buffer's
    // own NUL still ends it.
    if (!(flags & (ENV_MATCH_EXACT | ENV_MATCH_DUPLICATE)) && remembered != ENV_NOT_FOUND)
        nearFromFar(name, at(segment, remembered), length);
    return flags & 0x3C;
}

uint16_t envInsertEntry(uint16_t segment, uint16_t offset, const char* name, const char* value) {
    checkMemoryChain();
    if (!value) return ENV_OK;
    if (!name) return ENV_NAME_MISSING;
    segment = envResolve(segment);
    if (!segment) return ENV_NO_ENVIRONMENT;
    size_t nameLength = std::strlen(name);
    size_t valueLength = std::strlen(value);
    // The 2 counts '=' and the closing NUL: A and BC need 5 bytes.
    size_t size = nameLength + valueLength + 2;
    if (nameLength + valueLength > MAX_NAME_AND_VALUE || size > envBytesFree(segment))
        return ENV_NO_ROOM;
    // When appending, offset is the terminator itself; it moves up with the count and trailer, and
    // the new entry takes its place.
    shiftTail(segment, offset, int32_t(size));
    writeText(segment, offset, name, nameLength);
    writeText(segment, offset, "=", 1);
    writeText(segment, offset, value, valueLength + 1);
    checkMemoryChain();
    return ENV_OK;
}

uint16_t envAppendEntry(uint16_t segment, const char* name, const char* value) {
    segment = envResolve(segment);
    if (!segment) {
        checkMemoryChain();
        // Repeats the order of envInsertEntry's tests, because envVariablesLength needs a real
        // segment before that call.
        return value ? (name ? ENV_NO_ENVIRONMENT : ENV_NAME_MISSING) : ENV_OK;
    }
    return envInsertEntry(segment, envVariablesLength(segment), name, value);
}

// With a name the whole entry is rewritten; without one the stored name stays and rewriting begins
// at its '='. A null value deletes the entry.
uint16_t envReplaceEntry(uint16_t segment, uint16_t offset, const char* name, const char* value) {
    checkMemoryChain();
    segment = envResolve(segment);
    if (!segment) return ENV_NO_ENVIRONMENT;
    if (!value) return envDeleteEntry(segment, offset);
    uint16_t start = offset;   // where the rewritten part begins
    size_t newSize = std::strlen(value) + 2;   // '=', the value, its NUL
    if (name) {
        newSize += std::strlen(name);
    } else {
        while (byteAt(segment, start) != '=') {
            if (byteAt(segment, start) == 0) return ENV_NO_EQUALS;
            ++start;
        }
    }
    uint16_t oldEnd = stringEnd(segment, offset);
    // Turning A=BC into A=XYZW gives 7 - 5 = 2 with the name and 6 - 4 = 2 without it.
    int32_t growth = int32_t(newSize) - int32_t(oldEnd - start);
    if (growth > 0 && growth >= int32_t(envBytesFree(segment))) return ENV_NO_ROOM;
    shiftTail(segment, oldEnd, growth);
    if (name) writeText(segment, start, name, std::strlen(name));
    writeText(segment, start, "=", 1);
    writeText(segment, start, value, std::strlen(value) + 1);
    checkMemoryChain();
    return ENV_OK;
}

uint16_t envDeleteEntry(uint16_t segment, uint16_t offset) {
    checkMemoryChain();
    if (!segment) return ENV_NO_ENVIRONMENT;
    uint16_t end = stringEnd(segment, offset);
    // The terminator moves down with the tail, so deleting the last remaining variable leaves an
    // empty list, with the trailer kept.
    shiftTail(segment, end, -int32_t(end - offset));
    checkMemoryChain();
    return ENV_OK;
}

// A null value deletes through envReplaceEntry and answers ENVSET_REPLACED, or ENVSET_ABSENT when
// the name is not there.
uint16_t envSetVariable(uint16_t segment, const char* name, const char* value) {
    checkMemoryChain();
    if (!name) return ENVSET_NAME_MISSING;
    segment = envResolve(segment);
    if (!segment) return ENVSET_NO_ENVIRONMENT;
    uint16_t offset = envFindEntry(segment, name);
    if (offset != ENV_NOT_FOUND)
        return envReplaceEntry(segment, offset, name, value) == ENV_OK ? ENVSET_REPLACED
                                                                        : ENVSET_NO_ROOM;
    if (!value) return ENVSET_ABSENT;
    return envAppendEntry(segment, name, value) == ENV_OK ? ENVSET_ADDED : ENVSET_NO_ROOM;
}

uint16_t envClearTrailer(uint16_t segment) {
    checkMemoryChain();
    segment = envResolve(segment);
    if (!segment) return ENV_NO_ENVIRONMENT;
    uint16_t countAt = uint16_t(envVariablesLength(segment) + 1);
    if (uint32_t(countAt) + 2 >= dosBlockBytes(segment)) return ENV_NO_ROOM;
    // Zeroing the count is enough: envBytesUsed then ends right behind it, so old trailer strings
    // become free room and later shifts leave them behind.
    kernel::writeWord(segment, countAt, 0);
    checkMemoryChain();
    return ENV_OK;
}

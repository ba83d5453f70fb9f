// File control blocks: 29h parses a file name into one, and the FCB file services of old
// programs (0Fh-17h, 21h-24h, 27h, 28h) work over ordinary handles, the handle kept in the
// FCB's reserved bytes. Extended FCBs (FFh first) are accepted with their attribute.
#include <cstring>
#include <vector>

#include "kernel/country/country.h"
#include "kernel/cpu/cpu.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "kernel/services/native_services.h"

namespace kernel {

namespace {

// Offsets in a normal FCB.
constexpr uint16_t FCB_DRIVE = 0x00;
constexpr uint16_t FCB_NAME = 0x01;            // 8 + 3, blank padded
constexpr uint16_t FCB_CURRENT_BLOCK = 0x0C;
constexpr uint16_t FCB_RECORD_SIZE = 0x0E;
constexpr uint16_t FCB_FILE_SIZE = 0x10;
constexpr uint16_t FCB_DATE = 0x14;
constexpr uint16_t FCB_TIME = 0x16;
// The words at 18h and 1Ah are filled by markOpen and tested together by isOpen; a program that
// overwrites them makes the FCB count as closed.
constexpr uint16_t FCB_HANDLE = 0x18;          // reserved to DOS: the handle, then a marker
constexpr uint16_t FCB_MARKER = 0x1A;
// This layout holds only for 17h: the eleven bytes 11h-1Bh overlap the size, date, time, handle
// and marker that an open FCB keeps there.
constexpr uint16_t FCB_NEW_NAME = 0x11;        // 17h: the new 8 + 3 name
constexpr uint16_t FCB_CURRENT_RECORD = 0x20;
constexpr uint16_t FCB_RANDOM_RECORD = 0x21;
constexpr uint16_t OPEN_MARKER = 0x4B46;       // "FK"

constexpr uint8_t FCB_OK = 0x00;
constexpr uint8_t FCB_FAILED = 0xFF;

// A FCB as the service sees it: where the normal part starts and the search attribute.
struct FcbAddress {
    // For an extended FCB the offset is already past the seven-byte header, so the field offsets
    // above work for both forms.
    uint16_t segment, offset;
    bool extended;
    uint8_t attribute;
};

// An extended FCB has FFh, five bytes, then the attribute at +6, and the normal FCB starts at +7.
// With DX = 0100h the attribute is read at 0106h and the drive byte is at 0107h.
FcbAddress locate(const Registers& r) {
    FcbAddress f{r.ds, r.dx, false, 0};
    if (readByte(r.ds, r.dx) == 0xFF) {
        f.extended = true;
        f.attribute = readByte(r.ds, uint16_t(r.dx + 6));
        f.offset = uint16_t(r.dx + 7);
    }
    return f;
}

// These accessors add the field offset in 16 bits, so a field past FFFFh wraps to the start of the
// same segment.
uint8_t fcbByte(const FcbAddress& f, uint16_t at) { return readByte(f.segment, uint16_t(f.offset + at)); }
uint16_t fcbWord(const FcbAddress& f, uint16_t at) { return readWord(f.segment, uint16_t(f.offset + at)); }
uint32_t fcbDword(const FcbAddress& f, uint16_t at) { return readDword(f.segment, uint16_t(f.offset + at)); }
void setFcbWord(const FcbAddress& f, uint16_t at, uint16_t v) { writeWord(f.segment, uint16_t(f.offset + at), v); }
void setFcbDword(const FcbAddress& f, uint16_t at, uint32_t v) { writeDword(f.segment, uint16_t(f.offset + at), v); }
void setFcbByte(const FcbAddress& f, uint16_t at, uint8_t v) { writeByte(f.segment, uint16_t(f.offset + at), v); }

// "D:NAME.EXT" from the drive byte and the blank-padded 8 + 3 name at `nameAt`.
void fcbPath(const FcbAddress& f, uint16_t nameAt, char* path) {
    uint8_t drive = fcbByte(f, FCB_DRIVE);
    size_t n = 0;
    // Drive byte 0 means the current drive and 1 means A, while getCurrentDrive counts from 0;
    // hence the subtraction in one branch only.
    path[n++] = char('A' + (drive ? drive - 1 : getCurrentDrive()));
    path[n++] = ':';
    // The longest result is 2 + 8 + 1 + 3 characters and the NUL, 15 bytes, which fits the 16-byte
    // buffers of the callers.
    for (int i = 0; i < 8; ++i) {
        char c = char(fcbByte(f, uint16_t(nameAt + i)));
        if (c != ' ') path[n++] = c;
    }
    if (fcbByte(f, uint16_t(nameAt + 8)) != ' ') {
        path[n++] = '.';
        for (int i = 8; i < 11; ++i) {
            char c = char(fcbByte(f, uint16_t(nameAt + i)));
            if (c != ' ') path[n++] = c;
        }
    }
    path[n] = 0;
}

// The marker alone is not enough: the handle may have been closed by another route while the FCB
// in the program's memory still carries the marker.
bool isOpen(const FcbAddress& f) {
    return fcbWord(f, FCB_MARKER) == OPEN_MARKER && fileOfHandle(fcbWord(f, FCB_HANDLE));
}

// A record size of 0 counts as 128 here, which also keeps the division in 23h from dividing by
// zero.
uint16_t recordSize(const FcbAddress& f) {
    uint16_t size = fcbWord(f, FCB_RECORD_SIZE);
    return size ? size : 128;
}

// A block is 128 records, so block 2, record 5 is record 2 * 128 + 5 = 261. setCurrentRecord is
// the inverse: 261 / 128 gives block 2 and the remainder gives 5.
uint32_t currentRecord(const FcbAddress& f) {
    return uint32_t(fcbWord(f, FCB_CURRENT_BLOCK)) * 128 + fcbByte(f, FCB_CURRENT_RECORD);
}
void setCurrentRecord(const FcbAddress& f, uint32_t record) {
    setFcbWord(f, FCB_CURRENT_BLOCK, uint16_t(record / 128));
    setFcbByte(f, FCB_CURRENT_RECORD, uint8_t(record % 128));
}
// With records of 64 bytes or more the random record number has three bytes, and the fourth is
// masked off because it is not part of the number. Smaller records use all four.
uint32_t randomRecord(const FcbAddress& f) {
    uint32_t record = fcbDword(f, FCB_RANDOM_RECORD);
    return recordSize(f) >= 64 ? record & 0xFFFFFF : record;
}
// The record size picks the width just as in randomRecord; with large records the byte at 24h is
// left as the program had it.
void setRandomRecord(const FcbAddress& f, uint32_t record) {
    if (recordSize(f) >= 64) {
        setFcbWord(f, FCB_RANDOM_RECORD, uint16_t(record));
        setFcbByte(f, FCB_RANDOM_RECORD + 2, uint8_t(record >> 16));
    } else {
        setFcbDword(f, FCB_RANDOM_RECORD, record);
    }
}

// Sets up the FCB after an open or create. The record size goes back to 128, so a program wanting
// another size must store it after this call. The current record byte and the random record are
// not touched.
void markOpen(const FcbAddress& f, uint16_t handle) {
    setFcbWord(f, FCB_CURRENT_BLOCK, 0);
    setFcbWord(f, FCB_RECORD_SIZE, 128);
    uint32_t end = 0, start = 0;
    // Seeking to the end yields the file size; the second seek puts the position back at the
    // start.
    seekHandle(handle, 2, 0, end);
    seekHandle(handle, 0, 0, start);
    setFcbDword(f, FCB_FILE_SIZE, end);
    uint16_t time = 0, date = 0;
    getFileTime(handle, time, date);
    setFcbWord(f, FCB_DATE, date);
    setFcbWord(f, FCB_TIME, time);
    setFcbWord(f, FCB_HANDLE, handle);
    setFcbWord(f, FCB_MARKER, OPEN_MARKER);
}

// An open FCB's file placed at a record: its handle and record size, and the DTA the records
// pass through.
struct RecordTransfer {
    uint16_t handle;
    uint16_t size;
    FarPointer dta;
};
// Each transfer seeks from the start of the file, so it doesn't matter where an earlier call left
// the handle. Record 3 of 128 bytes starts at byte 384. Callers check isOpen first, since the
// handle is taken from the FCB as it stands.
RecordTransfer seekRecord(const FcbAddress& f, uint32_t record) {
    RecordTransfer transfer{fcbWord(f, FCB_HANDLE), recordSize(f), getDta()};
    uint32_t position = 0;
    seekHandle(transfer.handle, 0, int32_t(record * transfer.size), position);
    return transfer;
}

// Reads `count` records at `record` into the DTA: 0 all read, 1 end of file with nothing,
// 3 a partial last record (padded with zeros). `done` is the records read (partial counted).
// A record's bytes in the DTA stop at the end of the address space: a record read there keeps
// only the part inside, a record written from there has zeros for the rest.
uint8_t readRecords(const FcbAddress& f, uint32_t record, uint16_t count, uint16_t& done) {
    done = 0;
    // An FCB that is not open gives the same status as end of file, with nothing read.
    if (!isOpen(f)) return 1;
    auto [handle, size, dta] = seekRecord(f, record);
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t offset = uint16_t(dta.offset + i * size);
        uint8_t* out = hostAddress(dta.segment, offset);
        // The room is less than the record size when the record would run past the end of memory.
        uint16_t room = countInMemory(dta.segment, offset, size);
        uint16_t got = 0;
        uint16_t error;
        if (room == size) {
            error = readHandle(handle, out, size, got);
        } else {
            // The whole record is still read from the file, so the position moves on by a full
            // record and `got` keeps its meaning for the end-of-file tests; placeRecord then
            // copies what fits.
            std::vector<uint8_t> whole(size);
            error = readHandle(handle, whole.data(), size, got);
            placeRecord(dta.segment, offset, whole.data(), got);
        }
        // Earlier records of the same call stay in the DTA and in `done`: asking for 5 from a file
        // of 3 full records gives status 1 with `done` = 3.
        if (error != DOS_OK || got == 0) return 1;
        // Records read over translated code (an overlay) must run in their new form.
        uint32_t at = linearAddress(dta.segment, offset);
        // The range is the full room and not just the bytes read, because the zero padding below
        // changes memory too.
        invalidateCode(at, at + room);
        ++done;
        // A 300-byte file read in 128-byte records gives two full ones and a third with 44 bytes;
        // that one gets 84 zeros, `done` is 3 and the status is 3.
        if (got < size) {
            if (got < room) std::memset(out + got, 0, room - got);
            return 3;
        }
    }
    return 0;
}

// Writes `count` records from the DTA and refreshes the size in the FCB. The status is 0 when all
// were written and 1 when the FCB is not open or a write failed; `done` counts the complete
// records.
uint8_t writeRecords(const FcbAddress& f, uint32_t record, uint16_t count, uint16_t& done) {
    done = 0;
    if (!isOpen(f)) return 1;
    auto [handle, size, dta] = seekRecord(f, record);
    uint8_t status = 0;
    // A write of zero bytes sets the file's end at the position seekRecord chose, which is how 28h
    // with CX = 0 sets the size. The loop below then has nothing to do.
    if (count == 0) {
        uint16_t written = 0;
        uint8_t none = 0;
        if (writeHandle(handle, &none, 0, written) != DOS_OK) status = 1;
    }
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t written = 0;
        uint16_t offset = uint16_t(dta.offset + i * size);
        const uint8_t* in = hostAddress(dta.segment, offset);
        std::vector<uint8_t> whole;
        if (countInMemory(dta.segment, offset, size) < size) {
            whole.resize(size);
            takeRecord(dta.segment, offset, whole.data(), size);
            in = whole.data();
        }
        // A short write, as on a full disk, counts as a failure: the record is left out of `done`
        // even if some of its bytes reached the file.
        if (writeHandle(handle, in, size, written) != DOS_OK || written < size) {
            status = 1;
            break;
        }
        ++done;
    }
    // This runs after a failed write as well, so the size in the FCB follows what the file really
    // holds.
    uint32_t end = 0;
    seekHandle(handle, 2, 0, end);
    setFcbDword(f, FCB_FILE_SIZE, end);
    return status;
}

// 11h/12h: the directory entry of a match into the DTA (extended form for an extended FCB).
uint8_t searchState[sizeof(FindRecord)];

// Builds the result in a local buffer and copies it to the DTA in one go: 33 bytes for a normal
// FCB, 40 with the extended header. The match comes from searchState, which 11h and 12h share, so
// a new 11h replaces the search in progress.
uint8_t putSearchResult(const FcbAddress& f, bool extended, uint8_t attribute) {
    const FindRecord& found = *reinterpret_cast<const FindRecord*>(searchState);
    uint8_t result[7 + 1 + 32];   // the extended header, the drive, the directory entry
    uint8_t* out = result;
    if (extended) {
        out[0] = 0xFF;
        std::memset(out + 1, 0, 5);
        out[6] = attribute;
        out += 7;
    }
    uint8_t drive = fcbByte(f, FCB_DRIVE);
    out[0] = drive ? drive : uint8_t(getCurrentDrive() + 1);
    uint8_t* entry = out + 1;
    // The order matters: the entry is zeroed first, then the 8 + 3 name is blanked, so unused name
    // places hold spaces and unset fields hold zero.
    std::memset(entry, 0, 32);
    std::memset(entry, ' ', 11);
    const char* name = found.name;
    int i = 0;
    // The dotted name is split into its padded fields: "READ.ME" puts READ in bytes 0-3 and ME in
    // bytes 8-9, with blanks between and after.
    for (; *name && *name != '.' && i < 8; ++name) entry[i++] = uint8_t(*name);
    if (*name == '.') ++name;
    for (i = 8; *name && i < 11; ++name) entry[i++] = uint8_t(*name);
    entry[11] = found.attribute;
    std::memcpy(entry + 22, &found.time, 2);
    std::memcpy(entry + 24, &found.date, 2);
    std::memcpy(entry + 28, &found.size, 4);
    FarPointer dta = getDta();
    placeRecord(dta.segment, dta.offset, result, uint16_t(entry + 32 - result));
    return FCB_OK;
}

uint8_t searchFirst(const FcbAddress& f) {
    char path[16];
    fcbPath(f, FCB_NAME, path);
    uint8_t attributes = f.extended ? f.attribute : 0;
    if (findFirst(path, attributes, searchState) != DOS_OK) return FCB_FAILED;
    return putSearchResult(f, f.extended, attributes);
}

// The name in the FCB is not read again; the search goes on from searchState, and the FCB supplies
// just the drive byte and the extended form.
uint8_t searchNext(const FcbAddress& f) {
    if (findNext(searchState) != DOS_OK) return FCB_FAILED;
    return putSearchResult(f, f.extended, f.extended ? f.attribute : 0);
}

// Every match of the FCB's (possibly wild) name, as "D:NAME.EXT".
template <typename Action>
uint8_t forEachMatch(const FcbAddress& f, Action action) {
    char pattern[16];
    fcbPath(f, FCB_NAME, pattern);
    // A state of its own keeps a delete or rename from disturbing a search the program has under
    // way with 11h and 12h.
    uint8_t state[sizeof(FindRecord)];
    bool any = false;
    for (uint16_t error = findFirst(pattern, f.extended ? f.attribute : 0, state); !error;
         error = findNext(state)) {
        const FindRecord& found = *reinterpret_cast<const FindRecord*>(state);
        char path[20];
        // The found name has no drive, so the "D:" of the pattern is put before it.
        std::memcpy(path, pattern, 2);
        std::strcpy(path + 2, found.name);
        // One failed action doesn't stop the loop, and a single success is enough for FCB_OK.
        if (action(path, found.name)) any = true;
    }
    return any ? FCB_OK : FCB_FAILED;
}

// 17h: the new name with '?' taking the old name's character at that place.
void renamedName(const FcbAddress& f, const char* oldName, char* path) {
    char old[11];
    std::memset(old, ' ', 11);
    int i = 0;
    const char* p = oldName;
    for (; *p && *p != '.' && i < 8; ++p) old[i++] = *p;
    if (*p == '.') ++p;
    for (i = 8; *p && i < 11; ++p) old[i++] = *p;
    char merged[11];
    for (i = 0; i < 11; ++i) {
        char c = char(fcbByte(f, uint16_t(FCB_NEW_NAME + i)));
        // A '?' beyond the end of the old name takes a blank, which is dropped when the path is
        // built.
        merged[i] = c == '?' ? old[i] : c;
    }
    size_t n = 0;
    uint8_t drive = fcbByte(f, FCB_DRIVE);
    path[n++] = char('A' + (drive ? drive - 1 : getCurrentDrive()));
    path[n++] = ':';
    for (i = 0; i < 8; ++i) if (merged[i] != ' ') path[n++] = merged[i];
    if (merged[8] != ' ') {
        path[n++] = '.';
        for (i = 8; i < 11; ++i) if (merged[i] != ' ') path[n++] = merged[i];
    }
    path[n] = 0;
}

bool isFileNameTerminator(uint8_t c) {
    // The first test also catches NUL, which strchr would find as the end of its list. '*' and '?'
    // are not in the list, so wildcards reach the field parser.
    return c <= ' ' || std::strchr(".\"/\\[]:|<>+=;,", c) != nullptr;
}

}  // namespace

// Parses the text at DS:SI into the FCB at ES:DI. The bits of AL: 01h skips one leading separator,
// 02h leaves the drive byte alone when no drive is given, 04h keeps the old name when none is
// given, 08h keeps the old extension when there is no dot.
void parseFileNameIntoFcb(Registers& r) {
    uint8_t mode = low(r.ax);
    uint16_t si = r.si;
    auto at = [&](uint16_t offset) { return readByte(r.ds, offset); };
    while (at(si) == ' ' || at(si) == '\t') ++si;
    // The test for a nonzero character is needed because strchr would match the NUL at the end of
    // the text, and SI would then step past it.
    if ((mode & 0x01) && at(si) && std::strchr(":.;,=+", at(si))) {
        ++si;
        while (at(si) == ' ' || at(si) == '\t') ++si;
    }
    uint16_t fcb = r.di;
    uint8_t result = 0;
    uint8_t letter = upcase(at(si));
    if (letter >= 'A' && letter <= 'Z' && at(uint16_t(si + 1)) == ':') {
        uint8_t drive = uint8_t(letter - 'A');
        writeByte(r.es, fcb, uint8_t(drive + 1));
        // Parsing goes on after an invalid drive, so the name is still filled in and SI still
        // advances.
        if (!isValidDrive(drive)) result = 0xFF;
        si = uint16_t(si + 2);
    } else if (!(mode & 0x02)) {
        writeByte(r.es, fcb, 0);
    }
    bool wild = false;
    // One field (name 8 or extension 3) from the text; left alone when empty and `keep`.
    auto field = [&](uint16_t to, int width, bool keep) {
        int i = 0;
        bool any = false;
        // Characters beyond the field's width are consumed but not stored: LONGFILENAME.TXT gives
        // LONGFILE, and SI still reaches the dot.
        while (!isFileNameTerminator(at(si))) {
            uint8_t c = at(si++);
            any = true;
            if (c == '*') {
                wild = true;
                while (i < width) writeByte(r.es, uint16_t(to + i++), '?');
                continue;
            }
            if (c == '?') wild = true;
            if (i < width) writeByte(r.es, uint16_t(to + i++), upcaseFileNameChar(c));
        }
        if (!any && keep) return;
        while (i < width) writeByte(r.es, uint16_t(to + i++), ' ');
    };
    field(uint16_t(fcb + 1), 8, mode & 0x04);
    if (at(si) == '.') {
        ++si;
        // Once a dot is present the extension is replaced even if it is empty, so "NAME." blanks
        // it whatever bit 08h says.
        field(uint16_t(fcb + 9), 3, false);
    } else if (!(mode & 0x08)) {
        for (int i = 0; i < 3; ++i) writeByte(r.es, uint16_t(fcb + 9 + i), ' ');
    }
    // SI is left at the first character not parsed, so a program can call again for the next name
    // on a command line.
    r.si = si;
    // An invalid drive takes precedence over wildcards in the result.
    setLow(r.ax, result == 0xFF ? 0xFF : wild ? 1 : 0);
}

void int21Fcb(Registers& r) {
    uint8_t function = high(r.ax);
    // 29h is handled before locate because its pointers are DS:SI and ES:DI; DS:DX need not point
    // to an FCB.
    if (function == 0x29) {
        parseFileNameIntoFcb(r);
        return;
    }
    FcbAddress f = locate(r);
    uint8_t status = FCB_FAILED;
    uint16_t done = 0;
    char path[16];
    switch (function) {
    case 0x0F: {   // open
        uint16_t handle = 0;
        fcbPath(f, FCB_NAME, path);
        // Read and write access is tried first, then read-only, so a file that can't be written
        // can still be opened.
        if (openFile(path, 2, handle) == DOS_OK || openFile(path, 0, handle) == DOS_OK) {
            markOpen(f, handle);
            status = FCB_OK;
        }
        break;
    }
    case 0x10:   // close
        if (isOpen(f)) {
            closeHandle(fcbWord(f, FCB_HANDLE));
            // Clearing the marker makes later calls on this FCB fail in isOpen, even if the handle
            // number is given to another file.
            setFcbWord(f, FCB_MARKER, 0);
            status = FCB_OK;
        }
        break;
    case 0x11:   // search first
        status = searchFirst(f);
        break;
    case 0x12:   // search next
        status = searchNext(f);
        break;
    case 0x13:   // delete
        status = forEachMatch(f, [](const char* match, const char*) {
            return deleteFile(match) == DOS_OK;
        });
        break;
    case 0x14: {   // sequential read
        uint32_t record = currentRecord(f);
        status = readRecords(f, record, 1, done);
        // The position moves on when a record was transferred, a partial last one included; at end
        // of file it stays where it was.
        if (done) setCurrentRecord(f, record + 1);
        break;
    }
    case 0x15: {   // sequential write
        uint32_t record = currentRecord(f);
        status = writeRecords(f, record, 1, done);
        if (done) setCurrentRecord(f, record + 1);
        break;
    }
    case 0x16: {   // create
        uint16_t handle = 0;
        fcbPath(f, FCB_NAME, path);
        if (createFile(path, f.extended ? f.attribute : 0, handle) == DOS_OK) {
            markOpen(f, handle);
            status = FCB_OK;
        }
        break;
    }
    case 0x17:   // rename
        status = forEachMatch(f, [&f](const char* match, const char* name) {
            char to[16];
            renamedName(f, name, to);
            return renameFile(match, to) == DOS_OK;
        });
        break;
    case 0x21: {   // random read
        uint32_t record = randomRecord(f);
        // The current position is set to the random record and not advanced, so a sequential read
        // right after this one reads the same record again.
        setCurrentRecord(f, record);
        status = readRecords(f, record, 1, done);
        break;
    }
    case 0x22: {   // random write
        uint32_t record = randomRecord(f);
        setCurrentRecord(f, record);
        status = writeRecords(f, record, 1, done);
        break;
    }
    case 0x23: {   // file size in records
        uint16_t handle = 0;
        fcbPath(f, FCB_NAME, path);
        if (openFile(path, 0, handle) == DOS_OK) {
            uint32_t end = 0;
            seekHandle(handle, 2, 0, end);
            closeHandle(handle);
            uint16_t size = recordSize(f);
            // The division rounds up so that a partial last record counts: 300 bytes in 128-byte
            // records give (300 + 127) / 128 = 3. The program must set the record size before the
            // call, as the file is opened here without markOpen.
            setRandomRecord(f, (end + size - 1) / size);
            status = FCB_OK;
        }
        break;
    }
    case 0x24:   // set random record from the current one
        setRandomRecord(f, currentRecord(f));
        status = FCB_OK;
        break;
    case 0x27: {   // random block read, CX records
        uint32_t record = randomRecord(f);
        // With CX = 0 nothing is read and the FCB need not be open; the write below passes 0 on
        // because there it has a meaning.
        status = r.cx ? readRecords(f, record, r.cx, done) : FCB_OK;
        // CX returns the records really transferred, and both positions move on by that number, so
        // a repeated call continues where this one stopped.
        r.cx = done;
        setRandomRecord(f, record + done);
        setCurrentRecord(f, record + done);
        break;
    }
    case 0x28: {   // random block write, CX records (0: set the file's size)
        uint32_t record = randomRecord(f);
        status = writeRecords(f, record, r.cx, done);
        r.cx = done;
        setRandomRecord(f, record + done);
        setCurrentRecord(f, record + done);
        break;
    }
    default:
        // An unknown function reports through answer and returns, so the status below is not put
        // in AL.
        answer(r, ERROR_INVALID_FUNCTION);
        return;
    }
    setLow(r.ax, status);
}

}  // namespace kernel

// INT 21h AX = 71xxh, the long-file-name services: directories, delete, attributes, rename,
// the current directory, searches, path names, extended open, volume information, handle
// information and time conversion, answered with the host names. Any other 71xxh subfunction
// answers AX = 7100h with carry set, which tells a program that long names are not there.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/dos_errors.h"
#include "kernel/files/attributes.h"
#include "kernel/files/drives.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "kernel/files/long_names.h"
#include "kernel/services/native_services.h"

namespace kernel {

namespace {

constexpr int64_t FILETIME_UNIX_OFFSET = 11644473600;   // seconds from 1601 to 1970
constexpr uint64_t FILETIME_PER_SECOND = 10'000'000;
constexpr uint16_t VOLUME_CASE_PRESERVED = 0x0002;
constexpr uint16_t VOLUME_LONG_NAMES = 0x4000;

// Find data record offsets (714Eh, 714Fh).
constexpr uint16_t FIND_ATTRIBUTES = 0x00, FIND_CREATED = 0x04, FIND_ACCESSED = 0x0C,
                   FIND_WRITTEN = 0x14, FIND_SIZE_HIGH = 0x1C, FIND_SIZE_LOW = 0x20,
                   FIND_LONG_NAME = 0x2C, FIND_SHORT_NAME = 0x130;
constexpr uint16_t FIND_LONG_NAME_ROOM = 260, FIND_SHORT_NAME_ROOM = 14;

void unsupported(Registers& r) {
    r.ax = 0x7100;
    setCarry(r, true);
}

// Copies text and its NUL to seg:off, cut to `room` bytes with the NUL.
void putString(uint16_t segment, uint16_t offset, const std::string& text, size_t room) {
    size_t length = std::min(text.size(), room - 1);
    for (size_t i = 0; i < length; ++i)
        writeByte(segment, uint16_t(offset + i), uint8_t(text[i]));
    writeByte(segment, uint16_t(offset + length), 0);
}

void putQword(uint16_t segment, uint16_t offset, uint64_t value) {
    writeDword(segment, offset, uint32_t(value));
    writeDword(segment, uint16_t(offset + 4), uint32_t(value >> 32));
}

uint64_t fileTimeOf(int64_t seconds) {
    return uint64_t(seconds + FILETIME_UNIX_OFFSET) * FILETIME_PER_SECOND;
}

// A time field of a find record: FILETIME, or with format 1 the DOS time and date.
void putTime(uint16_t segment, uint16_t offset, int64_t seconds, uint16_t format) {
    if (format == 1) {
        uint16_t time = 0, date = 0;
        dosTimeFromHost(seconds, time, date);
        putQword(segment, offset, uint32_t(date) << 16 | time);
    } else {
        putQword(segment, offset, fileTimeOf(seconds));
    }
}

void putFound(const Registers& r, const LongFound& found) {
    uint16_t es = r.es, di = r.di;
    for (uint16_t i = 0; i < FIND_SHORT_NAME + FIND_SHORT_NAME_ROOM; ++i)
        writeByte(es, uint16_t(di + i), 0);
    writeDword(es, uint16_t(di + FIND_ATTRIBUTES), found.info.attributes);
    putTime(es, uint16_t(di + FIND_CREATED), found.changeSeconds, r.si);
    putTime(es, uint16_t(di + FIND_ACCESSED), found.accessSeconds, r.si);
    putTime(es, uint16_t(di + FIND_WRITTEN), found.writeSeconds, r.si);
    writeDword(es, uint16_t(di + FIND_SIZE_HIGH), found.sizeHigh);
    writeDword(es, uint16_t(di + FIND_SIZE_LOW), found.info.size);
    putString(es, uint16_t(di + FIND_LONG_NAME), found.longName, FIND_LONG_NAME_ROOM);
    putString(es, uint16_t(di + FIND_SHORT_NAME), found.shortName, FIND_SHORT_NAME_ROOM);
}

// 7141h with SI = 1: every file the pattern matches (directories are left alone).
uint16_t deleteMatching(const char* pattern, uint8_t allowed, uint8_t required) {
    std::string directory = pattern;
    size_t split = directory.find_last_of("\\/:");
    directory = split == std::string::npos ? "" : directory.substr(0, split + 1);
    std::vector<std::string> names;
    uint16_t handle = 0;
    LongFound found;
    uint16_t error = longFindFirst(pattern, allowed, required, handle, found);
    if (error) return error == ERROR_NO_MORE_FILES ? uint16_t(ERROR_FILE_NOT_FOUND) : error;
    do {
        if (!(found.info.attributes & ATTRIBUTE_DIRECTORY)) names.push_back(directory + found.longName);
    } while (longFindNext(handle, found) == DOS_OK);
    longFindClose(handle);
    for (const std::string& name : names)
        if (uint16_t failed = deleteFile(name.c_str())) return failed;
    return DOS_OK;
}

// 7160h: CL 0 the canonical name, 1 the short path, 2 the long path.
void pathName(Registers& r) {
    const char* path = dosString(r.ds, r.si);
    std::string result;
    uint16_t error = DOS_OK;
    switch (low(r.cx)) {
    case 0: {
        char canonical[MAX_DOS_PATH + 1];
        error = canonicalName(path, canonical);
        if (!error) result = canonical;
        break;
    }
    case 1: error = shortPathName(path, result); break;
    case 2: error = longPathName(path, result); break;
    default: error = ERROR_INVALID_FUNCTION; break;
    }
    if (answer(r, error)) putString(r.es, r.di, result, LONG_PATH_LIMIT + 1);
}

// 7147h: the current directory of drive DL (0 = current) in long form, without the drive.
void currentDirectory(Registers& r) {
    char shortForm[MAX_DIRECTORY_PATH];
    if (!answer(r, getCurrentDirectory(low(r.dx), shortForm))) return;
    uint8_t drive = low(r.dx) ? uint8_t(low(r.dx) - 1) : getCurrentDrive();
    std::string full = std::string(1, char('A' + drive)) + ":\\" + shortForm, result;
    if (!answer(r, longPathName(full.c_str(), result))) return;
    putString(r.ds, r.si, result.substr(3), LONG_PATH_LIMIT + 1);
}

// 71A6h: BY_HANDLE_FILE_INFORMATION of an open file.
void handleInformation(Registers& r) {
    SystemFile* file = fileOfHandle(r.bx);
    if (!file) {
        answer(r, ERROR_INVALID_HANDLE);
        return;
    }
    struct stat st{};
    uint8_t attributes = 0;
    if (file->kind == FileKind::File && fstat(file->hostFd, &st) == 0)
        attributes = infoFromStat(st, readStoredAttributes(file->drive,
                                                           procPath(file->hostFd, "").c_str()))
                         .attributes;
    uint32_t serial = 0;
    getVolumeSerial(uint8_t(file->drive + 1), serial);
    uint16_t ds = r.ds, dx = r.dx;
    writeDword(ds, dx, attributes);
    putQword(ds, uint16_t(dx + 0x04), fileTimeOf(st.st_ctim.tv_sec));
    putQword(ds, uint16_t(dx + 0x0C), fileTimeOf(st.st_atim.tv_sec));
    putQword(ds, uint16_t(dx + 0x14), fileTimeOf(st.st_mtim.tv_sec));
    writeDword(ds, uint16_t(dx + 0x1C), serial);
    writeDword(ds, uint16_t(dx + 0x20), uint32_t(uint64_t(st.st_size) >> 32));
    writeDword(ds, uint16_t(dx + 0x24), uint32_t(st.st_size));
    writeDword(ds, uint16_t(dx + 0x28), uint32_t(st.st_nlink));
    writeDword(ds, uint16_t(dx + 0x2C), uint32_t(uint64_t(st.st_ino) >> 32));
    writeDword(ds, uint16_t(dx + 0x30), uint32_t(st.st_ino));
    setCarry(r, false);
}

// 71A7h: BL 0 FILETIME at DS:SI to DOS time CX, date DX (BH hundredths of 10 ms); BL 1 back.
void convertTime(Registers& r) {
    if (low(r.bx) == 0) {
        uint64_t fileTime = readDword(r.ds, r.si) | uint64_t(readDword(r.ds, uint16_t(r.si + 4))) << 32;
        int64_t seconds = int64_t(fileTime / FILETIME_PER_SECOND) - FILETIME_UNIX_OFFSET;
        uint16_t time = 0, date = 0;
        dosTimeFromHost(seconds, time, date);
        r.cx = time;
        r.dx = date;
        setHigh(r.bx, uint8_t((seconds & 1) * 100 + (fileTime % FILETIME_PER_SECOND) / 100'000));
        setCarry(r, false);
    } else if (low(r.bx) == 1) {
        int64_t seconds = hostTimeFromDos(r.cx, r.dx) + high(r.bx) / 100;
        putQword(r.es, r.di, fileTimeOf(seconds) + uint64_t(high(r.bx) % 100) * 100'000);
        setCarry(r, false);
    } else {
        answer(r, ERROR_INVALID_FUNCTION);
    }
}

}  // namespace

void int21LongNames(Registers& r) {
    switch (low(r.ax)) {
    case 0x39: answer(r, makeDirectory(dosString(r.ds, r.dx))); return;
    case 0x3A: answer(r, removeDirectory(dosString(r.ds, r.dx))); return;
    case 0x3B: answer(r, changeDirectory(dosString(r.ds, r.dx))); return;
    case 0x41:
        if (r.si == 0) answer(r, deleteFile(dosString(r.ds, r.dx)));
        else answer(r, deleteMatching(dosString(r.ds, r.dx), low(r.cx), high(r.cx)));
        return;
    case 0x43: {
        uint16_t attributes = 0;
        if (low(r.bx) == 0) {
            if (answer(r, getAttributes(dosString(r.ds, r.dx), attributes))) r.cx = attributes;
        } else if (low(r.bx) == 1) {
            answer(r, setAttributes(dosString(r.ds, r.dx), r.cx));
        } else {
            unsupported(r);
        }
        return;
    }
    case 0x47: currentDirectory(r); return;
    case 0x4E: {
        uint16_t handle = 0;
        LongFound found;
        if (answer(r, longFindFirst(dosString(r.ds, r.dx), low(r.cx), high(r.cx), handle, found))) {
            putFound(r, found);
            r.ax = handle;
            r.cx = 0;   // no character had to be replaced
        }
        return;
    }
    case 0x4F: {
        LongFound found;
        if (answer(r, longFindNext(r.bx, found))) {
            putFound(r, found);
            r.cx = 0;
        }
        return;
    }
    case 0xA1: answer(r, longFindClose(r.bx)); return;
    case 0x56: answer(r, renameFile(dosString(r.ds, r.dx), dosString(r.es, r.di))); return;
    case 0x60: pathName(r); return;
    case 0x6C: {
        uint16_t handle = 0, result = 0;
        if (answer(r, extendedOpen(dosString(r.ds, r.si), low(r.bx), r.cx, low(r.dx), handle,
                                   result))) {
            r.ax = handle;
            r.cx = result;
        }
        return;
    }
    case 0xA0:
        if (r.cx >= 4) putString(r.es, r.di, "FAT", r.cx);
        r.bx = VOLUME_CASE_PRESERVED | VOLUME_LONG_NAMES;
        r.cx = LONG_NAME_LIMIT;
        r.dx = LONG_PATH_LIMIT;
        setCarry(r, false);
        return;
    case 0xA6: handleInformation(r); return;
    case 0xA7: convertTime(r); return;
    default: unsupported(r); return;
    }
}

}  // namespace kernel

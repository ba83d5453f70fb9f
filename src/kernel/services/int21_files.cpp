// INT 21h file services: directories, handles, find first/next, names, times, IOCTL and the
// handle count, each mapped from registers onto the typed file and handle calls.
#include <cstring>

#include "kernel/cpu/cpu.h"
#include "kernel/dos_errors.h"
#include "kernel/files/drives.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "kernel/memory/arena.h"
#include "kernel/process/process.h"
#include "kernel/services/native_services.h"

namespace kernel {

namespace {

// 4406h: input status of a handle: FFh ready, 0 at the end of a file (or no key waiting).
uint8_t inputStatus(uint16_t handle) {
    SystemFile* file = fileOfHandle(handle);
    if (!file) return 0;
    if (file->kind == FileKind::Device) return 0xFF;
    uint32_t position = 0, end = 0;
    seekHandle(handle, 1, 0, position);
    seekHandle(handle, 2, 0, end);
    seekHandle(handle, 0, int32_t(position), position);
    return position < end ? 0xFF : 0x00;
}

void ioctl(Registers& r) {
    uint16_t info = 0;
    switch (low(r.ax)) {
    case 0x00:   // get device information
        if (answer(r, getDeviceInformation(r.bx, info))) r.dx = r.ax = info;
        return;
    case 0x01:   // set device information
        answer(r, setDeviceInformation(r.bx, r.dx));
        return;
    case 0x06:   // input status
        if (!fileOfHandle(r.bx)) {
            answer(r, ERROR_INVALID_HANDLE);
            return;
        }
        setLow(r.ax, inputStatus(r.bx));
        setCarry(r, false);
        return;
    case 0x07:   // output status
        if (!fileOfHandle(r.bx)) {
            answer(r, ERROR_INVALID_HANDLE);
            return;
        }
        setLow(r.ax, 0xFF);
        setCarry(r, false);
        return;
    case 0x08: {   // removable media: 0 removable, 1 fixed
        uint8_t drive = low(r.bx) ? uint8_t(low(r.bx) - 1) : getCurrentDrive();
        if (!isValidDrive(drive)) {
            answer(r, ERROR_INVALID_DRIVE);
            return;
        }
        r.ax = drive < 2 ? 0 : 1;
        setCarry(r, false);
        return;
    }
    case 0x09: {   // drive remote
        uint16_t attributes = 0;
        if (answer(r, getDriveRemote(low(r.bx), attributes))) r.dx = attributes;
        return;
    }
    case 0x0A:   // handle remote
        if (!fileOfHandle(r.bx)) {
            answer(r, ERROR_INVALID_HANDLE);
            return;
        }
        r.dx = 0;
        setCarry(r, false);
        return;
    case 0x0B:   // sharing retry count
        setCarry(r, false);
        return;
    case 0x0E:   // logical drive map: one letter per drive
        setLow(r.ax, 0);
        setCarry(r, false);
        return;
    case 0x0F:
        setCarry(r, false);
        return;
    default:     // device control strings and generic IOCTL: no driver takes them
        answer(r, ERROR_INVALID_FUNCTION);
        return;
    }
}

// 67h: a job file table of BX entries; beyond 20 it moves into a block of its own.
void setHandleCount(Registers& r) {
    uint16_t psp = currentPsp();
    uint16_t wanted = r.bx;
    uint16_t size = readWord(psp, PSP_JFT_SIZE);
    FarPointer table = readFarPointer(psp, PSP_JFT_POINTER);
    if (wanted <= size) {
        setCarry(r, false);
        return;
    }
    if (wanted > 255) wanted = 255;
    uint16_t segment = 0, largest = 0;
    if (!answer(r, allocateMemory(uint16_t((wanted + 15) / 16), segment, largest))) return;
    std::memset(hostAddress(segment, 0), JFT_CLOSED, wanted);
    std::memmove(hostAddress(segment, 0), hostAddress(table),
                 countInMemory(table.segment, table.offset, size));
    writeWord(psp, PSP_JFT_SIZE, wanted);
    writeFarPointer(psp, PSP_JFT_POINTER, {segment, 0});
}

}  // namespace

void int21Files(Registers& r) {
    uint16_t handle = 0, done = 0;
    const char* path = dosString(r.ds, r.dx);
    switch (high(r.ax)) {
    case 0x39:   // make directory
        answer(r, makeDirectory(path));
        return;
    case 0x3A:   // remove directory
        answer(r, removeDirectory(path));
        return;
    case 0x3B:   // change directory
        answer(r, changeDirectory(path));
        return;
    case 0x3C:   // create file
        if (answer(r, createFile(path, r.cx, handle))) r.ax = handle;
        return;
    case 0x3D:   // open file
        if (answer(r, openFile(path, low(r.ax), handle))) r.ax = handle;
        return;
    case 0x3E:   // close handle
        answer(r, closeHandle(r.bx));
        return;
    case 0x3F:   // read
        if (answer(r, readHandle(r.bx, hostAddress(r.ds, r.dx), countInMemory(r.ds, r.dx, r.cx),
                                 done))) {
            r.ax = done;
            // The engine does not see the kernel's writes: code read over translated code
            // (an overlay) must not run in its old form.
            uint32_t at = linearAddress(r.ds, r.dx);
            invalidateCode(at, at + done);
        }
        return;
    case 0x40:   // write (count 0 cuts the file)
        if (answer(r, writeHandle(r.bx, hostAddress(r.ds, r.dx), countInMemory(r.ds, r.dx, r.cx),
                                  done)))
            r.ax = done;
        return;
    case 0x41:   // delete file
        answer(r, deleteFile(path));
        return;
    case 0x42: {   // seek
        uint32_t position = 0;
        int32_t offset = int32_t(uint32_t(r.cx) << 16 | r.dx);
        if (answer(r, seekHandle(r.bx, low(r.ax), offset, position))) {
            r.ax = uint16_t(position);
            r.dx = uint16_t(position >> 16);
        }
        return;
    }
    case 0x43: {   // attributes
        uint16_t attributes = 0;
        if (low(r.ax) == 0x00) {
            if (answer(r, getAttributes(path, attributes))) r.cx = r.ax = attributes;
        } else if (low(r.ax) == 0x01) {
            answer(r, setAttributes(path, r.cx));
        } else {
            answer(r, ERROR_INVALID_FUNCTION);
        }
        return;
    }
    case 0x44:   // IOCTL
        ioctl(r);
        return;
    case 0x45:   // duplicate handle
        if (answer(r, duplicateHandle(r.bx, handle))) r.ax = handle;
        return;
    case 0x46:   // force duplicate
        answer(r, forceDuplicateHandle(r.bx, r.cx));
        return;
    case 0x47: {   // current directory
        char directory[MAX_DIRECTORY_PATH];
        if (answer(r, getCurrentDirectory(low(r.dx), directory))) {
            placeName(r.ds, r.si, directory);
            r.ax = 0x0100;
        }
        return;
    }
    case 0x4E:     // find first
    case 0x4F: {   // find next (its state is in the DTA)
        FarPointer dta = getDta();
        uint8_t record[sizeof(FindRecord)];
        takeRecord(dta.segment, dta.offset, record, sizeof record);
        uint16_t error = high(r.ax) == 0x4E ? findFirst(path, r.cx, record) : findNext(record);
        placeRecord(dta.segment, dta.offset, record, sizeof record);
        if (answer(r, error)) r.ax = 0;
        return;
    }
    case 0x56:   // rename
        answer(r, renameFile(path, dosString(r.es, r.di)));
        return;
    case 0x57: {   // file time
        uint16_t time = 0, date = 0;
        if (low(r.ax) == 0x00) {
            if (answer(r, getFileTime(r.bx, time, date))) {
                r.cx = time;
                r.dx = date;
            }
        } else if (low(r.ax) == 0x01) {
            answer(r, setFileTime(r.bx, r.cx, r.dx));
        } else {
            answer(r, ERROR_INVALID_FUNCTION);
        }
        return;
    }
    case 0x5A: {   // create temporary file (the name is extended in place)
        // Room for the backslash, the eight digits and the NUL the name gets.
        char name[MAX_DOS_PATH + 10];
        if (!terminatedInMemory(r.ds, r.dx) || std::strlen(path) >= MAX_DOS_PATH) {
            answer(r, ERROR_PATH_NOT_FOUND);
            return;
        }
        std::strcpy(name, path);
        bool created = answer(r, createTemporaryFile(name, r.cx, handle));
        placeName(r.ds, r.dx, name);
        if (created) r.ax = handle;
        return;
    }
    case 0x5B:   // create new file
        if (answer(r, createNewFile(path, r.cx, handle))) r.ax = handle;
        return;
    case 0x5C:   // lock/unlock: no sharing, every range is free
        answer(r, fileOfHandle(r.bx) ? DOS_OK : ERROR_INVALID_HANDLE);
        return;
    case 0x60: {   // canonical name (DS:SI and ES:DI may be the same buffer)
        char name[MAX_DOS_PATH + 16];
        if (answer(r, canonicalName(dosString(r.ds, r.si), name))) placeName(r.es, r.di, name);
        return;
    }
    case 0x67:   // set handle count
        setHandleCount(r);
        return;
    case 0x68:   // commit file
    case 0x6A:
        answer(r, fileOfHandle(r.bx) ? DOS_OK : ERROR_INVALID_HANDLE);
        return;
    case 0x6C: {   // extended open/create
        uint16_t result = 0;
        if (answer(r, extendedOpen(dosString(r.ds, r.si), low(r.bx), r.cx, low(r.dx), handle,
                                   result))) {
            r.ax = handle;
            r.cx = result;
        }
        return;
    }
    default:
        answer(r, ERROR_INVALID_FUNCTION);
        return;
    }
}

}  // namespace kernel

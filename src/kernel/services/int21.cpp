// The INT 21h register dispatcher: one dispatch on AH over the kernel's typed services. Small
// services are answered here; groups (console, files, memory, processes, FCBs) have their own
// files. Unknown functions answer carry set with error 1 and are never fatal. The native shell
// calls this too, with no program running.
#include <cstring>

#include "kernel/clock/clock.h"
#include "kernel/console/console.h"
#include "kernel/country/country.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/memory/dos_data.h"
#include "kernel/process/process.h"
#include "kernel/services/native_services.h"

namespace kernel {

namespace {

// 59h: the last error with its class, suggested action and locus, as DOS reports them.
struct ErrorInfo {
    uint16_t first, last;
    uint8_t errorClass, action, locus;
};
constexpr ErrorInfo ERROR_INFO[] = {
    {ERROR_INVALID_FUNCTION, ERROR_INVALID_FUNCTION, 0x07, 0x04, 0x01},
    {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, 0x08, 0x03, 0x02},
    {ERROR_TOO_MANY_OPEN_FILES, ERROR_TOO_MANY_OPEN_FILES, 0x01, 0x04, 0x01},
    {ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, 0x03, 0x03, 0x02},
    {ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE, 0x07, 0x04, 0x01},
    {ERROR_ARENA_TRASHED, ERROR_ARENA_TRASHED, 0x07, 0x05, 0x05},
    {ERROR_NOT_ENOUGH_MEMORY, ERROR_NOT_ENOUGH_MEMORY, 0x01, 0x04, 0x05},
    {ERROR_INVALID_BLOCK, ERROR_INVALID_BLOCK, 0x07, 0x04, 0x05},
    {ERROR_BAD_ENVIRONMENT, ERROR_INVALID_DATA, 0x07, 0x04, 0x01},
    {ERROR_INVALID_DRIVE, ERROR_INVALID_DRIVE, 0x08, 0x03, 0x02},
    {ERROR_CURRENT_DIRECTORY, ERROR_CURRENT_DIRECTORY, 0x03, 0x03, 0x02},
    {ERROR_NOT_SAME_DEVICE, ERROR_NOT_SAME_DEVICE, 0x0D, 0x03, 0x02},
    {ERROR_NO_MORE_FILES, ERROR_NO_MORE_FILES, 0x08, 0x03, 0x02},
    {ERROR_WRITE_PROTECT, ERROR_GENERAL_FAILURE, 0x0B, 0x07, 0x02},
    {ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION, 0x0A, 0x02, 0x02},
    {ERROR_FILE_EXISTS, ERROR_FILE_EXISTS, 0x0C, 0x03, 0x02},
    {ERROR_CANNOT_MAKE, ERROR_CANNOT_MAKE, 0x01, 0x04, 0x02},
};

uint16_t lastError = 0;

void extendedError(Registers& r) {
    r.ax = lastError;
    uint8_t errorClass = 0x0D, action = 0x04, locus = 0x01;
    for (const ErrorInfo& info : ERROR_INFO)
        if (lastError >= info.first && lastError <= info.last) {
            errorClass = info.errorClass;
            action = info.action;
            locus = info.locus;
        }
    if (!lastError) errorClass = action = locus = 0;
    setHigh(r.bx, errorClass);
    setLow(r.bx, action);
    setHigh(r.cx, locus);
}

void getDate(Registers& r) {
    DosDateTime now = currentDateTime();
    r.cx = now.year;
    setHigh(r.dx, now.month);
    setLow(r.dx, now.day);
    setLow(r.ax, now.weekday);
}

void getTime(Registers& r) {
    DosDateTime now = currentDateTime();
    setHigh(r.cx, now.hour);
    setLow(r.cx, now.minute);
    setHigh(r.dx, now.second);
    setLow(r.dx, now.hundredths);
}

// 33h: Ctrl-Break flag, boot drive, true version.
void breakAndBootDrive(Registers& r) {
    switch (low(r.ax)) {
    case 0x00: setLow(r.dx, breakCheckingOn() ? 1 : 0); break;
    case 0x01: setBreakChecking(low(r.dx) != 0); break;
    case 0x02: {
        bool was = breakCheckingOn();
        setBreakChecking(low(r.dx) != 0);
        setLow(r.dx, was ? 1 : 0);
        break;
    }
    case 0x05: setLow(r.dx, bootDrive()); break;
    case 0x06:
        r.bx = uint16_t(DOS_MINOR_VERSION << 8 | DOS_MAJOR_VERSION);
        r.dx = 0;
        break;
    default: setLow(r.ax, 0xFF); break;
    }
}

// 38h: get the country block into DS:DX, or (DX = FFFFh) set the country.
void countryInformation(Registers& r) {
    uint16_t country = low(r.ax) == 0xFF ? r.bx : low(r.ax);
    if (r.dx == 0xFFFF) {
        if (!setCountry(country)) {
            failWith(r, ERROR_FILE_NOT_FOUND);
            rememberError(ERROR_FILE_NOT_FOUND);
            return;
        }
        setCarry(r, false);
        return;
    }
    // The 34 bytes go only as far as the address space reaches.
    uint8_t block[sizeof(CountryBlock)];
    getCountryBlock(block);
    std::memcpy(hostAddress(r.ds, r.dx), block, countInMemory(r.ds, r.dx, sizeof block));
    r.ax = r.bx = currentCountry();
    setCarry(r, false);
}

// 65h: extended country information, the tables, and the case services.
void extendedCountry(Registers& r) {
    uint8_t function = low(r.ax);
    if (function == 0x01) {
        uint16_t done = getExtendedCountryInfo(r.dx, r.bx, hostAddress(r.es, r.di),
                                               countInMemory(r.es, r.di, r.cx));
        if (!done) {
            answer(r, ERROR_FILE_NOT_FOUND);
            return;
        }
        r.cx = done;
        setCarry(r, false);
        return;
    }
    if (function >= 0x02 && function <= 0x07) {
        FarPointer table;
        if (r.cx < 5 || !getCountryTable(function, table)) {
            answer(r, ERROR_INVALID_FUNCTION);
            return;
        }
        writeByte(r.es, r.di, function);
        writeFarPointer(r.es, uint16_t(r.di + 1), table);
        r.cx = 5;
        setCarry(r, false);
        return;
    }
    bool fileName = function >= 0xA0;
    auto up = [fileName](uint8_t ch) { return fileName ? upcaseFileNameChar(ch) : upcase(ch); };
    switch (function & 0x7F) {
    case 0x20: setLow(r.dx, up(low(r.dx))); break;
    case 0x21:
        for (uint16_t i = 0; i < r.cx; ++i) {
            uint8_t* p = hostAddress(r.ds, uint16_t(r.dx + i));
            *p = up(*p);
        }
        break;
    case 0x22:
        for (uint16_t i = 0;; ++i) {
            uint8_t* p = hostAddress(r.ds, uint16_t(r.dx + i));
            if (!*p) break;
            *p = up(*p);
        }
        break;
    case 0x23: {
        uint8_t ch = up(low(r.dx));
        r.ax = ch == 'Y' ? 1 : ch == 'N' ? 0 : 2;
        break;
    }
    default: answer(r, ERROR_INVALID_FUNCTION); return;
    }
    setCarry(r, false);
}

// 66h: code pages.
void codePages(Registers& r) {
    if (low(r.ax) == 0x01) {
        r.bx = activeCodePage();
        r.dx = systemCodePage();
        setCarry(r, false);
    } else if (low(r.ax) == 0x02) {
        answer(r, setCodePage(r.bx));
    } else {
        answer(r, ERROR_INVALID_FUNCTION);
    }
}

// 69h: serial number and label as the info block DOS fills at DS:DX.
void volumeSerial(Registers& r) {
    if (low(r.ax) == 0x01) {
        answer(r, DOS_OK);
        return;
    }
    uint32_t serial = 0;
    char label[12] = {};
    if (!answer(r, getVolumeSerial(low(r.bx), serial))) return;
    getVolumeLabel(low(r.bx), label);
    // Info level, serial, label, file system type; cut where the address space ends.
    uint8_t info[25] = {};
    std::memcpy(info + 2, &serial, 4);
    std::memset(info + 6, ' ', 11);
    size_t length = std::strlen(label);
    std::memcpy(info + 6, label[0] ? label : "NO NAME    ", label[0] ? length : 11);
    std::memcpy(info + 17, "FAT16   ", 8);
    std::memcpy(hostAddress(r.ds, r.dx), info, countInMemory(r.ds, r.dx, sizeof info));
}

// 26h: a copy of the current PSP at DX, with the vectors of now.
void createNewPsp(Registers& r) {
    std::memmove(hostAddress(r.dx, 0), hostAddress(currentPsp(), 0), 256);
    writeDword(r.dx, PSP_INT22, readDword(0, 0x22 * 4));
    writeDword(r.dx, PSP_INT23, readDword(0, 0x23 * 4));
    writeDword(r.dx, PSP_INT24, readDword(0, 0x24 * 4));
}

// A byte of zeroes that 63h (no double-byte characters) and 1Bh's media byte point into.
FarPointer constantArea() { return {ROM_SEGMENT, ROM_CONSTANT_OFFSET}; }

// 1Bh/1Ch: allocation information of the default / a drive.
void allocationInformation(Registers& r, uint8_t drive) {
    uint16_t sectors = 0, freeClusters = 0, bytes = 0, total = 0;
    if (getFreeSpace(drive, sectors, freeClusters, bytes, total) != DOS_OK) {
        setLow(r.ax, 0xFF);
        return;
    }
    setLow(r.ax, uint8_t(sectors));
    r.cx = bytes;
    r.dx = total;
    FarPointer media = constantArea();
    writeByte(media.segment, uint16_t(media.offset + 4), 0xF8);
    r.ds = media.segment;
    r.bx = uint16_t(media.offset + 4);
}

}  // namespace

void rememberError(uint16_t error) { lastError = error; }

RegisterSet int21Needs(uint16_t ax) {
    constexpr RegisterSet DS_DX = REG_DS | REG_DX;
    switch (high(ax)) {
    case 0x01: case 0x07: case 0x08: case 0x0B: case 0x19: case 0x2E: case 0x54:
        return REG_AX;
    // Answers in registers the call does not read are read all the same: an answer equal
    // to what an unread register starts as (0) is written back only when it differs.
    case 0x2A: case 0x2C:               // date, time
        return REG_CX | REG_DX;
    case 0x2F: case 0x34: case 0x35:    // a far pointer in ES:BX
        return REG_ES | REG_BX;
    case 0x30: case 0x59:               // version, extended error
        return REG_BX | REG_CX;
    case 0x51: case 0x62:               // the current PSP
        return REG_BX;
    case 0x36:                          // free space, drive DL
        return REG_BX | REG_CX | REG_DX;
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x0E:
        return REG_DX;
    case 0x09: case 0x0A: case 0x0C: case 0x1A: case 0x25: case 0x39: case 0x3A:
    case 0x3B: case 0x3D: case 0x41:
        return DS_DX | REG_CX;
    case 0x3E: case 0x3F: case 0x40: case 0x42: case 0x45: case 0x46:
        return DS_DX | REG_BX | REG_CX;
    case 0x00: case 0x31: case 0x4B: case 0x4C:   // the stack is the program's state
        return ALL_REGISTERS;
    default:
        return CALL_REGISTERS;
    }
}

bool int21RegisterOnly(uint16_t ax) {
    switch (high(ax)) {
    case 0x19: case 0x2A: case 0x2C: case 0x2F: case 0x30: case 0x35: case 0x51: case 0x62:
        return !breakCheckingOn();   // with BREAK ON a Ctrl-C found raises INT 23h
    default:
        return false;
    }
}

void int21(Registers& r) {
    uint8_t function = high(r.ax);
    // With BREAK ON every call looks for Ctrl-C; the console calls check for themselves.
    if (function > 0x0C && checkCtrlBreak(false)) return;
    switch (function) {
    case 0x00:   // terminate program
    case 0x31:   // terminate and stay resident
    case 0x4B:   // EXEC
    case 0x4C:   // terminate with exit code
    case 0x4D:   // exit code of the last child
    case 0x26:   // create new PSP
    case 0x50:   // set current PSP
    case 0x51:   // get current PSP
    case 0x55:   // create child PSP
    case 0x62:   // get current PSP
        if (function == 0x26) {
            createNewPsp(r);
            return;
        }
        int21Process(r);
        return;
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06:
    case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C:
        int21Console(r);   // character I/O
        return;
    case 0x0D:   // disk reset: nothing is buffered
        return;
    case 0x0E:   // select drive
        setLow(r.ax, selectDrive(low(r.dx)));
        return;
    case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15:
    case 0x16: case 0x17: case 0x21: case 0x22: case 0x23: case 0x24: case 0x27:
    case 0x28: case 0x29:
        int21Fcb(r);   // FCB services and 29h parse file name
        return;
    case 0x18: case 0x1D: case 0x1E: case 0x20:   // CP/M leftovers
        setLow(r.ax, 0);
        return;
    case 0x19:   // get current drive
        setLow(r.ax, getCurrentDrive());
        return;
    case 0x1A:   // set DTA
        setDta({r.ds, r.dx});
        return;
    case 0x1B:   // allocation information, default drive
        allocationInformation(r, 0);
        return;
    case 0x1C:   // allocation information, drive DL
        allocationInformation(r, low(r.dx));
        return;
    case 0x1F: case 0x32:   // drive parameter block: not kept
        setLow(r.ax, 0xFF);
        return;
    case 0x25:   // set interrupt vector
        setVector(low(r.ax), {r.ds, r.dx});
        return;
    case 0x2A:   // get date
        getDate(r);
        return;
    case 0x2B:   // set date
        setLow(r.ax, setDate(r.cx, high(r.dx), low(r.dx)) ? 0x00 : 0xFF);
        return;
    case 0x2C:   // get time
        getTime(r);
        return;
    case 0x2D:   // set time
        setLow(r.ax, setTime(high(r.cx), low(r.cx), high(r.dx), low(r.dx)) ? 0x00 : 0xFF);
        return;
    case 0x2E:   // set verify flag
        setVerifyFlag(low(r.ax) != 0);
        return;
    case 0x2F: {   // get DTA
        FarPointer dta = getDta();
        r.es = dta.segment;
        r.bx = dta.offset;
        return;
    }
    case 0x30:   // get version
        getVersion(r);
        return;
    case 0x33:   // Ctrl-Break flag, boot drive, true version
        breakAndBootDrive(r);
        return;
    case 0x34:   // InDOS flag address
        r.es = DOS_DATA_SEGMENT;
        r.bx = DOS_INDOS_FLAG;
        return;
    case 0x35: {   // get interrupt vector
        FarPointer vector = getVector(low(r.ax));
        r.es = vector.segment;
        r.bx = vector.offset;
        return;
    }
    case 0x36: {   // free disk space
        uint16_t sectors, freeClusters, bytes, total;
        if (getFreeSpace(low(r.dx), sectors, freeClusters, bytes, total) != DOS_OK) {
            r.ax = 0xFFFF;
            return;
        }
        r.ax = sectors;
        r.bx = freeClusters;
        r.cx = bytes;
        r.dx = total;
        return;
    }
    case 0x37:   // switch character
        if (low(r.ax) == 0x00) {
            setLow(r.dx, '/');
            setLow(r.ax, 0);
        } else if (low(r.ax) == 0x01) {
            setLow(r.ax, 0);
        } else {
            setLow(r.ax, 0xFF);
        }
        return;
    case 0x38:   // country information
        countryInformation(r);
        return;
    case 0x39: case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F:
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46:
    case 0x47: case 0x4E: case 0x4F: case 0x56: case 0x57: case 0x5A: case 0x5B:
    case 0x5C: case 0x60: case 0x67: case 0x68: case 0x6A: case 0x6C:
        int21Files(r);   // handles, directories, find, names
        return;
    case 0x48: case 0x49: case 0x4A: case 0x52: case 0x58:
        int21Memory(r);   // memory blocks, list of lists, strategy
        return;
    case 0x54:   // get verify flag
        setLow(r.ax, verifyFlag() ? 1 : 0);
        return;
    case 0x59:   // extended error
        extendedError(r);
        return;
    case 0x63: {   // double-byte lead table: none
        FarPointer empty = constantArea();
        r.ds = empty.segment;
        r.si = empty.offset;
        setLow(r.ax, 0);
        setCarry(r, false);
        return;
    }
    case 0x65:   // extended country information
        extendedCountry(r);
        return;
    case 0x66:   // code page
        codePages(r);
        return;
    case 0x69:   // volume serial number
        volumeSerial(r);
        return;
    case 0x71:   // long file names
        int21LongNames(r);
        return;
    default:     // not a service of this kernel
        answer(r, ERROR_INVALID_FUNCTION);
        return;
    }
}

}  // namespace kernel

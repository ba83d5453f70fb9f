// The shell's DOS calls: the register-level entry into the kernel's INT 21h dispatcher, and the
// typed wrappers over the kernel's service API (the same services, without registers).
#include "dos_call.h"

#include <cstring>
#include <string>

#include "dos/library_state.h"
#include "kernel/clock/clock.h"
#include "kernel/console/console.h"
#include "kernel/country/country.h"
#include "kernel/cpu/interrupts.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "kernel/files/long_names.h"
#include "kernel/process/process.h"

namespace {


// Keeps a failure's code for later reports and hands it on.
uint16_t noted(uint16_t error) {
    // Success does not clear lastError, so its value means something only after a call has
    // reported failure.
    if (error) dosLibrary.lastError = error;
    return error;
}

}  // namespace

// Unlike the typed wrappers this leaves lastError alone. The registers stay readable after a
// failure; allocateDosMemory takes the largest block size from BX that way.
uint16_t dosCall(Registers& registers) {
    kernel::int21(registers);
    return kernel::carry(registers) ? registers.ax : 0;
}

// No carry is turned into an error code here; callers judge the outcome from the registers.
void multiplexCall(Registers& registers) { kernel::raiseInterrupt(0x2F, registers); }

// A stored 0 means not set, so setOwnPsp(0) goes back to the kernel's current PSP.
uint16_t ownPsp() { return dosLibrary.ownPsp ? dosLibrary.ownPsp : kernel::currentPsp(); }
void setOwnPsp(uint16_t psp) { dosLibrary.ownPsp = psp; }

int dosOpen(const char* path, unsigned mode, unsigned permissions) {
    // Only the two access bits pass through. OPEN_NO_INHERIT is 8000h and would be lost in the
    // 8-bit access value, so it is translated to the kernel's own flag.
    uint8_t access = uint8_t(mode & OPEN_ACCESS);
    if (mode & OPEN_NO_INHERIT) access |= kernel::OPEN_NO_INHERIT;
    // Matters only if a file gets created: PERMISSION_DEFAULT contains the write bit and gives 0,
    // PERMISSION_READ alone gives a read-only file.
    uint16_t attributes = (permissions & PERMISSION_WRITE) ? 0 : kernel::ATTRIBUTE_READ_ONLY;
    uint16_t handle = 0;
    uint16_t error;
    // Tested before OPEN_TRUNCATE, so that create, exclusive and truncate together fail on an
    // existing file instead of emptying it.
    if ((mode & OPEN_CREATE) && (mode & OPEN_EXCLUSIVE)) {
        error = kernel::createNewFile(path, attributes, handle);
    } else if ((mode & OPEN_CREATE) && (mode & OPEN_TRUNCATE)) {
        // One create call covers both cases, as DOS makes a missing file and cuts an existing one
        // to 0 bytes.
        error = kernel::createFile(path, attributes, handle);
    } else {
        // Opening comes first so that an existing file keeps its contents. Only "file not found"
        // leads to a create; any other error, such as a denied access, goes back to the caller.
        error = kernel::openFile(path, access, handle);
        if (error == kernel::ERROR_FILE_NOT_FOUND && (mode & OPEN_CREATE))
            error = kernel::createFile(path, attributes, handle);
        else if (!error && (mode & OPEN_TRUNCATE))
            error = dosTruncate(handle);
    }
    // The position is moved to the end once, at opening. Later writes go wherever the handle then
    // stands, so a seek in between is not undone.
    if (!error && (mode & OPEN_APPEND)) {
        uint32_t position;
        error = kernel::seekHandle(handle, 2, 0, position);
    }
    if (error) {
        noted(error);
        // Handle 0 is a valid result, so callers must test for a negative value and not for zero.
        return -1;
    }
    return handle;
}

uint16_t dosClose(uint16_t handle) { return noted(kernel::closeHandle(handle)); }

uint16_t dosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    // Zeroed first so that done has a defined value even if the kernel fails before setting it.
    done = 0;
    return noted(kernel::readHandle(handle, static_cast<uint8_t*>(buffer), count, done));
}

uint16_t dosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    return noted(kernel::writeHandle(handle, static_cast<const uint8_t*>(buffer), count, done));
}

uint16_t dosReadFar(uint16_t handle, FarPointer buffer, uint16_t count, uint16_t& done) {
    // The far pointer is turned into a host address, after which dosRead does the work, including
    // the record in lastError.
    return dosRead(handle, kernel::hostAddress(buffer), count, done);
}

uint16_t dosWriteFar(uint16_t handle, FarPointer buffer, uint16_t count, uint16_t& done) {
    return dosWrite(handle, kernel::hostAddress(buffer), count, done);
}

uint16_t dosTruncate(uint16_t handle) {
    uint16_t done;
    // A DOS write of 0 bytes sets the file's length to the current position: at position 100 a
    // 300-byte file keeps 100 bytes. Callers seek first; in dosOpen the fresh handle stands at 0,
    // so the file is emptied.
    return dosWrite(handle, "", 0, done);
}

uint16_t dosSeek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
    // The offset is signed: origin 2 with offset -10 stands ten bytes before the end.
    return noted(kernel::seekHandle(handle, origin, offset, position));
}

uint16_t dosDuplicate(uint16_t handle, uint16_t& newHandle) {
    return noted(kernel::duplicateHandle(handle, newHandle));
}

uint16_t dosForceDuplicate(uint16_t handle, uint16_t target) {
    // If target is already open, DOS closes it before making it refer to the same file as handle.
    return noted(kernel::forceDuplicateHandle(handle, target));
}

uint16_t dosCreate(const char* path, uint16_t attributes, uint16_t& handle) {
    return noted(kernel::createFile(path, attributes, handle));
}

uint16_t dosCreateNew(const char* path, uint16_t attributes, uint16_t& handle) {
    return noted(kernel::createNewFile(path, attributes, handle));
}

uint16_t dosCreateTemporary(char* path, uint16_t attributes, uint16_t& handle) {
    // The path is changed in place, so it must be a writable buffer with the spare room the header
    // asks for.
    return noted(kernel::createTemporaryFile(path, attributes, handle));
}

uint16_t dosDelete(const char* path) { return noted(kernel::deleteFile(path)); }
uint16_t dosRename(const char* from, const char* to) { return noted(kernel::renameFile(from, to)); }

uint16_t dosGetAttributes(const char* path, uint16_t& attributes) {
    return noted(kernel::getAttributes(path, attributes));
}

uint16_t dosSetAttributes(const char* path, uint16_t attributes) {
    return noted(kernel::setAttributes(path, attributes));
}

uint16_t dosGetFileTime(uint16_t handle, uint16_t& time, uint16_t& date) {
    return noted(kernel::getFileTime(handle, time, date));
}

uint16_t dosSetFileTime(uint16_t handle, uint16_t time, uint16_t date) {
    return noted(kernel::setFileTime(handle, time, date));
}

uint16_t dosMakeDirectory(const char* path) { return noted(kernel::makeDirectory(path)); }
uint16_t dosRemoveDirectory(const char* path) { return noted(kernel::removeDirectory(path)); }
uint16_t dosChangeDirectory(const char* path) { return noted(kernel::changeDirectory(path)); }
uint16_t dosTrueName(const char* path, char* result) {
    return noted(kernel::canonicalName(path, result));
}

uint16_t dosLongPathName(const char* path, char* result, size_t size) {
    std::string name;
    uint16_t error = noted(kernel::longPathName(path, name));
    if (error != 0) return error;
    // Using >= keeps room for the NUL: a size of 128 accepts 127 characters. A longer name is not
    // cut but reported as an error, with result left untouched.
    if (name.size() >= size) return noted(kernel::ERROR_PATH_NOT_FOUND);
    std::memcpy(result, name.c_str(), name.size() + 1);
    return 0;
}

uint16_t dosFindFirst(const char* pattern, uint16_t attributes, FindData& data) {
    // The cast relies on FindData being packed to the 43-byte DOS layout. The same record must go
    // on to dosFindNext unchanged, because its reserved bytes carry the search state.
    return noted(kernel::findFirst(pattern, attributes, reinterpret_cast<uint8_t*>(&data)));
}

uint16_t dosFindNext(FindData& data) {
    return noted(kernel::findNext(reinterpret_cast<uint8_t*>(&data)));
}

uint8_t dosCurrentDrive() { return kernel::getCurrentDrive(); }
// The return value is the number of drives, not an error code, so it does not pass through noted.
uint8_t dosSelectDrive(uint8_t drive) { return kernel::selectDrive(drive); }
bool dosDriveValid(uint8_t drive) { return kernel::isValidDrive(drive); }
uint8_t dosBootDrive() { return kernel::bootDrive(); }

uint16_t dosGetCurrentDirectory(uint8_t drive, char* buffer) {
    return noted(kernel::getCurrentDirectory(drive, buffer));
}

uint16_t dosFreeSpace(uint8_t drive, uint16_t& sectorsPerCluster, uint16_t& freeClusters,
                      uint16_t& bytesPerSector, uint16_t& totalClusters) {
    return noted(kernel::getFreeSpace(drive, sectorsPerCluster, freeClusters, bytesPerSector,
                                      totalClusters));
}

uint16_t dosDriveRemote(uint8_t drive, uint16_t& attributes) {
    return noted(kernel::getDriveRemote(drive, attributes));
}

uint16_t dosVolumeSerial(uint8_t drive, uint32_t& serial) {
    return noted(kernel::getVolumeSerial(drive, serial));
}

uint16_t dosVolumeLabel(uint8_t drive, char* label) {
    // Cleared before the call so that a caller who ignores the error still finds an empty string.
    label[0] = '\0';
    return noted(kernel::getVolumeLabel(drive, label));
}

DosVersion dosVersion() {
    Registers r;
    r.ax = 0x3000;
    // The major number is in the low byte and the minor in the high one: AX = 1606h reads as 6.22.
    // walkMemoryChain uses the major number to decide on the upper-memory calls.
    dosCall(r);
    DosVersion version;
    version.major = kernel::low(r.ax);
    version.minor = kernel::high(r.ax);
    version.oem = kernel::high(r.bx);
    version.revisionBl = kernel::low(r.bx);
    version.revisionCh = kernel::high(r.cx);
    version.revisionCl = kernel::low(r.cx);
    return version;
}

uint16_t dosExitCode() { return kernel::lastExitCode(); }

uint16_t dosGetCodePage(uint16_t& active, uint16_t& system) {
    // Both values come straight from the kernel, so this cannot fail and lastError is not touched.
    active = kernel::activeCodePage();
    system = kernel::systemCodePage();
    return 0;
}

uint16_t dosSetCodePage(uint16_t codePage) { return noted(kernel::setCodePage(codePage)); }

bool dosBreakChecking() { return kernel::breakCheckingOn(); }
void dosSetBreakChecking(bool on) { kernel::setBreakChecking(on); }
bool dosVerifyFlag() { return kernel::verifyFlag(); }
void dosSetVerifyFlag(bool on) { kernel::setVerifyFlag(on); }

FarPointer dosGetVector(uint8_t number) { return kernel::getVector(number); }
void dosSetVector(uint8_t number, FarPointer target) { kernel::setVector(number, target); }

void biosSetCursor(uint8_t row, uint8_t column) { kernel::setCursorPosition(row, column); }

// Loading programs: .COM and .EXE images, the environment copy with the program's path, the
// child's PSP. The program file is opened through the drive layer, so it stays inside its
// drive's folder like any other file a program opens.
#include "kernel/process/exec_load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "kernel/cpu/cpu.h"
#include "kernel/dos_errors.h"
#include "kernel/files/drives.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "kernel/memory/arena.h"
#include "kernel/process/process.h"

namespace kernel {

namespace {

constexpr uint32_t MAXIMUM_COM_SIZE = 0xFF00;
constexpr char SHELL_COOKIE[8] = {'K', 'E', 'L', 'V', 'A', 'S', 'H', ' '};

// The shell's own file carries resource blocks whose 16-byte trailer ends the file.
bool isShellFile(const ProgramFile& file, const char* canonical) {
    if (std::strcmp(canonical, SHELL_PATH) == 0) return true;
    uint8_t trailer[16];
    if (file.size < sizeof trailer || !readAt(file, trailer, sizeof trailer, file.size - 16))
        return false;
    return std::memcmp(trailer + 8, SHELL_COOKIE, sizeof SHELL_COOKIE) == 0;
}

void setBlockOwner(uint16_t segment, uint16_t owner, const char* name) {
    MemoryControlBlock block = loadMcb(uint16_t(segment - 1));
    block.owner = owner;
    if (name) {
        std::memset(block.name, 0, sizeof block.name);
        for (size_t i = 0; i < sizeof block.name && name[i] && name[i] != '.'; ++i)
            block.name[i] = name[i];
    }
    storeMcb(uint16_t(segment - 1), block);
}

// The environment copy: the variables of `source` up to their closing NUL, the count word 1
// and the program's full name.
uint16_t copyEnvironment(uint16_t source, const char* programPath, uint16_t& segment) {
    uint32_t length = 0;
    if (source) {
        const uint8_t* text = hostAddress(source, 0);
        while (text[length] != 0) {
            while (length < ENVIRONMENT_LIMIT && text[length] != 0) ++length;
            ++length;
            if (length >= ENVIRONMENT_LIMIT) return ERROR_BAD_ENVIRONMENT;
        }
    }
    uint32_t pathLength = uint32_t(std::strlen(programPath)) + 1;
    uint32_t total = length + 1 + 2 + pathLength;
    uint16_t largest = 0;
    if (allocateMemory(uint16_t((total + 15) / 16), segment, largest) != DOS_OK)
        return ERROR_NOT_ENOUGH_MEMORY;
    uint8_t* out = hostAddress(segment, 0);
    if (length) std::memmove(out, hostAddress(source, 0), length);
    out[length] = 0;
    out[length + 1] = 1;
    out[length + 2] = 0;
    std::memcpy(out + length + 3, programPath, pathLength);
    return DOS_OK;
}

bool isNullPointer(FarPointer p) {
    return (p.segment == 0 && p.offset == 0) || (p.segment == 0xFFFF && p.offset == 0xFFFF);
}

// FCB drive validity for AL/AH at the start: FFh when the FCB names a drive that is not there.
uint8_t fcbDriveStatus(uint16_t psp, uint16_t fcb) {
    uint8_t drive = readByte(psp, fcb);
    return drive == 0 || isValidDrive(uint8_t(drive - 1)) ? 0 : 0xFF;
}

const char* fileNamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    return name;
}

}  // namespace

bool readAt(const ProgramFile& file, void* buffer, uint32_t size, uint32_t offset) {
    return hostReadAllAt(file.fd.get(), buffer, size, off_t(offset)).done == size;
}

bool isExeHeader(const ExeHeader& header) {
    return header.signature == 0x5A4D || header.signature == 0x4D5A;
}

uint16_t openProgramFile(const char* path, ProgramFile& file) {
    uint16_t handle = 0;
    if (uint16_t error = openFile(path, 0, handle)) return error;
    SystemFile* entry = fileOfHandle(handle);
    OwnedFd fd(entry && entry->kind == FileKind::File ? dup(entry->hostFd) : -1);
    bool device = entry && entry->kind != FileKind::File;
    closeHandle(handle);
    if (!fd.valid()) return device ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    struct stat status;
    if (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return ERROR_ACCESS_DENIED;
    file.fd = std::move(fd);
    file.size = status.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : uint32_t(status.st_size);
    return DOS_OK;
}

uint16_t loadExeImage(const ProgramFile& file, const ExeHeader& header, uint16_t segment,
                      uint16_t relocation) {
    uint32_t headerBytes = uint32_t(header.headerParagraphs) * 16;
    uint32_t imageEnd = uint32_t(header.pages) * 512;
    if (header.lastPageBytes) imageEnd -= 512 - (header.lastPageBytes & 0x1FF);
    imageEnd = std::min(imageEnd, file.size);
    uint32_t imageSize = imageEnd > headerBytes ? imageEnd - headerBytes : 0;
    if (linearAddress(segment, 0) + imageSize > MEMORY_SIZE) return ERROR_NOT_ENOUGH_MEMORY;
    if (imageSize && !readAt(file, hostAddress(segment, 0), imageSize, headerBytes))
        return ERROR_BAD_FORMAT;
    uint32_t imageStart = linearAddress(segment, 0);
    for (uint16_t i = 0; i < header.relocations; ++i) {
        uint16_t fixup[2];
        if (!readAt(file, fixup, sizeof fixup, header.relocationTable + i * 4u))
            return ERROR_BAD_FORMAT;
        uint16_t target = uint16_t(segment + fixup[1]);
        // A fix-up outside the image has nothing of the program's to fix: applied, it would
        // damage whatever lies there (the memory chain, the program's own PSP).
        uint32_t at = linearAddress(target, fixup[0]);
        if (at < imageStart || at + 2 > imageStart + imageSize) continue;
        writeWord(target, fixup[0], uint16_t(readWord(target, fixup[0]) + relocation));
    }
    invalidateCode(linearAddress(segment, 0), linearAddress(segment, 0) + imageSize + 16);
    return DOS_OK;
}

namespace {

// EXEPACK's unpacker miscalculates its segments when the program lies in the first 64 KB
// ("Packed file is corrupt"). Such a file has "RB" just before its entry point.
bool isExepacked(const ProgramFile& file, const ExeHeader& header) {
    uint32_t entry = uint32_t(header.headerParagraphs) * 16 + uint32_t(header.cs) * 16 + header.ip;
    char signature[2] = {};
    return header.ip >= 2 && entry <= file.size &&
           readAt(file, signature, 2, entry - 2) && signature[0] == 'R' && signature[1] == 'B';
}

// Takes every free place below 64 KB (as LOADFIX does by hand) so that the next allocation
// lands above it. Returns how many blocks `held` got.
int holdLowMemory(uint16_t* held, int capacity) {
    constexpr uint16_t LOW_LINE = 0x1000;
    uint16_t strategy = getAllocationStrategy();
    setAllocationStrategy(uint16_t(strategy & ~0x03));   // first fit: lowest blocks first
    int count = 0;
    while (count < capacity) {
        uint16_t segment = 0, largest = 0;
        if (allocateMemory(1, segment, largest) != DOS_OK) break;
        if (segment >= LOW_LINE) {
            freeMemory(segment);
            break;
        }
        held[count++] = segment;
        if (resizeMemory(segment, uint16_t(LOW_LINE - segment), largest) != DOS_OK)
            resizeMemory(segment, largest, largest);
    }
    setAllocationStrategy(strategy);
    return count;
}

}  // namespace

uint16_t loadChild(const char* path, const ExecParameters& parameters, LoadedChild& child) {
    ProgramFile file;
    if (uint16_t error = openProgramFile(path, file)) return error;
    char canonical[MAX_DOS_PATH];
    if (canonicalName(path, canonical) != DOS_OK) {
        std::strncpy(canonical, path, sizeof canonical - 1);
        canonical[sizeof canonical - 1] = 0;
    }
    ExeHeader header{};
    child.secondaryShell = isShellFile(file, canonical);
    bool exe = !child.secondaryShell && file.size >= sizeof header &&
               readAt(file, &header, sizeof header, 0) && isExeHeader(header);
    if (!child.secondaryShell && !exe && file.size > MAXIMUM_COM_SIZE) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }

    child.parent = currentPsp();
    uint16_t source = parameters.environment ? parameters.environment
                                             : readWord(child.parent, PSP_ENVIRONMENT);
    uint16_t environment = 0;
    if (uint16_t error = copyEnvironment(source, canonical, environment)) {
        return error;
    }

    // The block: the PSP alone for the shell, the largest free block for a .COM, and for an
    // .EXE its image plus the maximum allocation when that fits, else at least the minimum;
    // in upper memory first when the strategy asks for it and the program fits there.
    uint32_t imageParagraphs = 0;
    uint32_t need = PSP_PARAGRAPHS, want = PSP_PARAGRAPHS;
    if (exe) {
        uint32_t imageEnd = uint32_t(header.pages) * 512;
        if (header.lastPageBytes) imageEnd -= 512 - (header.lastPageBytes & 0x1FF);
        imageEnd = std::min(imageEnd, file.size);
        uint32_t headerBytes = uint32_t(header.headerParagraphs) * 16;
        imageParagraphs = imageEnd > headerBytes ? (imageEnd - headerBytes + 15) / 16 : 0;
        need = PSP_PARAGRAPHS + imageParagraphs + header.minimumAllocation;
        want = std::min<uint32_t>(PSP_PARAGRAPHS + imageParagraphs + header.maximumAllocation,
                                  0xFFFF);
        if (want < need) want = need;
    } else if (!child.secondaryShell) {
        need = (0x100 + file.size + 0x100 + 15) / 16;   // PSP, image and a small stack
        want = 0xFFFF;
    }
    uint16_t held[16];
    int heldCount = exe && isExepacked(file, header) ? holdLowMemory(held, 16) : 0;
    uint16_t segment = 0, paragraphs = 0;
    uint16_t error = need > 0xFFFF ? uint16_t(ERROR_NOT_ENOUGH_MEMORY)
                                   : allocateProgramMemory(uint16_t(need), uint16_t(want),
                                                           segment, paragraphs);
    while (heldCount > 0) freeMemory(held[--heldCount]);
    if (error) {
        freeMemory(environment);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    child.psp = segment;
    setBlockOwner(environment, segment, nullptr);
    setBlockOwner(segment, segment, fileNamePart(canonical));

    uint8_t tailLength = 0;
    const uint8_t* tail = nullptr;
    if (!isNullPointer(parameters.commandTail)) {
        tailLength = readByte(parameters.commandTail.segment, parameters.commandTail.offset);
        tail = hostAddress(parameters.commandTail.segment,
                           uint16_t(parameters.commandTail.offset + 1));
    }
    createPsp(segment, paragraphs, child.parent, environment, tail, tailLength, true);
    if (!isNullPointer(parameters.fcb1))
        std::memmove(hostAddress(segment, PSP_FCB1), hostAddress(parameters.fcb1), 16);
    if (!isNullPointer(parameters.fcb2))
        std::memmove(hostAddress(segment, PSP_FCB2), hostAddress(parameters.fcb2), 16);

    Registers& r = child.start;
    r = Registers{};
    r.ax = uint16_t(fcbDriveStatus(segment, PSP_FCB2) << 8 | fcbDriveStatus(segment, PSP_FCB1));
    r.ds = r.es = segment;
    r.flags = FLAG_INTERRUPT | 0x0002;
    if (exe) {
        uint16_t start = uint16_t(segment + PSP_PARAGRAPHS);
        error = loadExeImage(file, header, start, start);
        r.cs = uint16_t(start + header.cs);
        r.ip = header.ip;
        r.ss = uint16_t(start + header.ss);
        r.sp = header.sp;
    } else if (!child.secondaryShell) {
        if (file.size && !readAt(file, hostAddress(segment, 0x100), file.size, 0))
            error = ERROR_BAD_FORMAT;
        invalidateCode(linearAddress(segment, 0), linearAddress(segment, 0) + 0x100 + file.size);
        uint32_t top = paragraphs >= 0x1000 ? 0x10000 : uint32_t(paragraphs) * 16;
        r.cs = r.ss = segment;
        r.ip = 0x100;
        r.sp = uint16_t(top - 2);
        writeWord(segment, r.sp, 0);
        r.cx = 0x00FF;
        r.dx = segment;
    }
    if (error) {
        closeAllHandles(segment);
        freeBlocksOwnedBy(segment);
        return error;
    }
    return DOS_OK;
}

}  // namespace kernel

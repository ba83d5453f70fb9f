// Loading a program for EXEC: the file, the environment copy, the block, the PSP and the
// image, with the registers it starts with. Kernel-internal (exec.cpp, exec_load.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/host_io.h"
#include "kernel/memory/address_space.h"
#include "kernel/process/exec.h"

namespace kernel {

// The MZ header of an .EXE file.
struct ExeHeader {
    uint16_t signature;          // "MZ" (or "ZM")
    uint16_t lastPageBytes;      // bytes used in the last 512-byte page, 0 = all
    uint16_t pages;
    uint16_t relocations;
    uint16_t headerParagraphs;
    uint16_t minimumAllocation;  // paragraphs needed beyond the image
    uint16_t maximumAllocation;
    uint16_t ss, sp;
    uint16_t checksum;
    uint16_t ip, cs;
    uint16_t relocationTable;    // file offset of the (offset, segment) pairs
    uint16_t overlay;
} __attribute__((packed));
static_assert(sizeof(ExeHeader) == 28);
static_assert(offsetof(ExeHeader, relocationTable) == 0x18);

struct LoadedChild {
    uint16_t psp = 0;
    uint16_t parent = 0;
    bool secondaryShell = false;   // the shell's own file: no image, the native entry runs it
    Registers start;               // CS:IP, SS:SP and the rest the program starts with
};

// Builds the child: environment copy (program path in the trailer), its block (owned by the
// child), PSP with the tail, FCBs and inherited handles, and for programs the image. On
// failure nothing stays allocated and the DOS error is returned.
uint16_t loadChild(const char* path, const ExecParameters& parameters, LoadedChild& child);

// An open program file, read with pread on a private descriptor.
// A program file open for loading; its descriptor closes with it.
struct ProgramFile {
    OwnedFd fd;
    uint32_t size = 0;
};
uint16_t openProgramFile(const char* path, ProgramFile& file);
// Reads size bytes at offset; false when the file ends first or the read fails.
bool readAt(const ProgramFile& file, void* buffer, uint32_t size, uint32_t offset);
bool isExeHeader(const ExeHeader& header);
// Reads the load module of an .EXE at `segment` and adds `relocation` to its fix-ups.
uint16_t loadExeImage(const ProgramFile& file, const ExeHeader& header, uint16_t segment,
                      uint16_t relocation);

}  // namespace kernel

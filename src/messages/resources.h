// The blocks appended behind the shell's load image: the trailer walk, the message catalogue
// held in a DOS block, the test whether a file is a usable shell file, and the resident
// critical-error module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint16_t RESOURCE_KIND_STRINGS = 0;
constexpr uint16_t RESOURCE_KIND_MODULE = 1;
constexpr uint16_t RESOURCE_KIND_INFO = 2;

constexpr uint16_t STRINGS_VERSION = 3;
constexpr uint16_t FULL_MODULE_VERSION = 3;
constexpr uint16_t MINIMAL_MODULE_VERSION = 0;

constexpr char RESOURCE_COOKIE[8] = {'K', 'E', 'L', 'V', 'A', 'S', 'H', ' '};
constexpr char STRINGS_MAGIC[22] = "Norvane STRINGS v3\r\n\x1a";   // with its NUL: 22 bytes
constexpr size_t STRINGS_MAGIC_COMPARED = 18;
constexpr size_t STRINGS_HEADER_SIZE = 26;   // magic, count, textSize

#pragma pack(push, 1)
struct ResourceTrailer {
    uint32_t bodyLength;   // the body lies immediately before the trailer
    uint16_t kind;
    uint16_t version;
    char cookie[8];        // RESOURCE_COOKIE, no terminator
};
struct StringsIndexEntry {
    uint16_t offset;       // in the file: from the text area; loaded: from the block start
    uint16_t size;         // with the NUL; 0 = no text
};
#pragma pack(pop)
static_assert(sizeof(ResourceTrailer) == 16);
static_assert(offsetof(ResourceTrailer, kind) == 4);
static_assert(offsetof(ResourceTrailer, version) == 6);
static_assert(offsetof(ResourceTrailer, cookie) == 8);
static_assert(sizeof(StringsIndexEntry) == 4);
static_assert(sizeof(STRINGS_MAGIC) == 22);

// Called for each block of the wanted kind, nearest the file end first, with the DOS handle
// positioned at the body's first byte (the visitor may read as it likes; the walk repositions
// it). 0 goes on; any other value stops the walk and becomes its result.
using ResourceVisitor = int16_t (*)(uint16_t kind, uint16_t version, uint32_t bodyLength,
                                    uint16_t handle, void* context);

// The visitor's nonzero answer, 0 when none stopped the walk, -1 without a name or when the
// file cannot be opened. A trailer without the cookie ends the walk quietly.
int16_t enumerateResources(const char* fileName, uint16_t wantedKind, ResourceVisitor visitor,
                           void* context);
int16_t enumerateOwnResources(uint16_t wantedKind, ResourceVisitor visitor, void* context);

// The file the shell reads its blocks from: COMSPEC (or the shell path while start-up has not
// stored it), or its .SWP twin when the shell was started from one and it exists. Valid until
// the next call.
const char* shellFileName();

// 0 usable, 1 cannot be opened, 2 a character device, 3 no catalogue block of version 3.
uint16_t isValidShellFile(const char* path);

// The catalogue block's segment, loading it on first use (with the location dialog when it
// cannot be found); 0 when the loader gave up or a load is already under way.
uint16_t loadStringsResource();
// Releases the catalogue block; the next fetch loads it again.
void freeStringsResource();
// The loaded catalogue's segment (0: not loaded) and message count.
uint16_t stringsSegment();
uint16_t stringsCount();

// Catalogue entry `id` read for the Z: programs without loading the catalogue; false when
// there is none.
bool readProgramText(uint16_t id, std::string& text);

// Loads the resident module (the minimal one when `failAll`, as /F asks) into a DOS block of
// its own and returns its segment, or 0 when no module could be loaded.
uint16_t loadResidentModule(bool failAll);

// Offsets inside a loaded module.
constexpr uint16_t MODULE_INT24_ENTRY_WORD = 0x1A;   // holds 001Eh
constexpr uint16_t MODULE_BREAK_EXIT = 0x1C;         // STC, RETF
constexpr uint16_t MODULE_INT24_ENTRY = 0x1E;

// The environment block: NAME=value strings in a DOS memory block, read and edited in place
// (the context block uses the same format and edits), the shell's own environment grown,
// moved and freed, and the shell-level variable operations on the current environment.
// A segment of 0 means the current environment (the environment word of the shell's PSP).
#pragma once

#include <cstdint>

// Result codes of the block edits.
constexpr uint16_t ENV_OK = 0;
constexpr uint16_t ENV_NO_ROOM = 1;
constexpr uint16_t ENV_NAME_MISSING = 50;
constexpr uint16_t ENV_NO_EQUALS = 51;
constexpr uint16_t ENV_NO_ENVIRONMENT = 53;
constexpr uint16_t ENV_NOT_FOUND = 0xFFFF;   // envFindEntry

// dosLibrary.environmentPolicy bits.
constexpr uint16_t ENV_ALLOW_TRUNCATE = 0x0001;
constexpr uint16_t ENV_RELOCATE_ON_GROW = 0x0002;
constexpr uint16_t ENV_UPPER_MEMORY_FIRST = 0x0004;
constexpr uint16_t ENV_FIT_FIELD = 0x0018;
constexpr uint16_t ENV_FIT_FIRST = 0x0008;
constexpr uint16_t ENV_FIT_LAST = 0x0010;
constexpr uint16_t ENV_STARTUP_POLICY = 0x0016;

// How setEnvVariable and its kin report a full or a missing environment; the shell registers
// its messages at start-up (an unset report prints nothing).
struct EnvironmentReports {
    void (*full)(const char* name) = nullptr;
    void (*missing)() = nullptr;
};
void setEnvironmentReports(const EnvironmentReports& reports);

// Flags of envCopyBlock.
constexpr uint16_t ENVCOPY_FREE_SOURCE = 0x0001;
constexpr uint16_t ENVCOPY_CONTENTS = 0x0002;
constexpr uint16_t ENVCOPY_CLEAR_TARGET = 0x0004;
constexpr uint16_t ENVCOPY_ALLOCATE = 0x0008;
constexpr uint16_t ENVCOPY_ADD_USED = 0x0010;
constexpr uint16_t ENVCOPY_SIZE_USED = 0x0020;

// envSetVariable results.
constexpr uint16_t ENVSET_NO_ROOM = 0;
constexpr uint16_t ENVSET_REPLACED = 1;
constexpr uint16_t ENVSET_ABSENT = 2;
constexpr uint16_t ENVSET_ADDED = 3;
constexpr uint16_t ENVSET_NO_ENVIRONMENT = 4;
constexpr uint16_t ENVSET_NAME_MISSING = 0xFFFF;

// envMatchName flags (the result is masked with 3Ch; callers test ENV_MATCH_UNUSABLE).
constexpr uint16_t ENV_MATCH_NAME_MISSING = 1;
constexpr uint16_t ENV_MATCH_NOT_FOUND = 2;
constexpr uint16_t ENV_MATCH_NO_ENVIRONMENT = 3;
constexpr uint16_t ENV_MATCH_DUPLICATE = 0x04;
constexpr uint16_t ENV_MATCH_CASE_DUPLICATE = 0x08;
constexpr uint16_t ENV_MATCH_EXACT = 0x10;
constexpr uint16_t ENV_MATCH_CASELESS = 0x20;
constexpr uint16_t ENV_MATCH_UNUSABLE = 0x07;

// The segment the operations work on: `segment`, or for 0 the shell's PSP's environment word
// (0 when it has none).
uint16_t envResolve(uint16_t segment);
// The PSP's environment word.
uint16_t currentEnvironment();
void setCurrentEnvironment(uint16_t segment);

// Queries.
uint16_t envVariablesLength(uint16_t segment);            // offset of the terminator
uint16_t envTrailerCount(uint16_t segment, int16_t delta); // 0: no environment
uint16_t envTrailerEnd(uint16_t segment, uint16_t n);     // 0: fewer strings, no environment
uint16_t envBytesUsed(uint16_t segment);
uint16_t envBytesFree(uint16_t segment);
uint16_t envFindEntry(uint16_t segment, const char* name);   // FFFFh when absent
char* envGetValueCopy(uint16_t segment, const char* name);   // heap copy, or nullptr
using EnvEntryCallback = uint16_t (*)(void* argument, uint16_t segment, uint16_t offset);
uint16_t envForEach(uint16_t segment, EnvEntryCallback callback, void* argument);
// Case-insensitive lookup; may copy the stored letter case over `name` (a writable buffer).
uint16_t envMatchName(uint16_t segment, char* name);

// Edits. A missing value is nullptr (an empty string is a value).
uint16_t envInsertEntry(uint16_t segment, uint16_t offset, const char* name, const char* value);
uint16_t envAppendEntry(uint16_t segment, const char* name, const char* value);
uint16_t envReplaceEntry(uint16_t segment, uint16_t offset, const char* name, const char* value);
uint16_t envDeleteEntry(uint16_t segment, uint16_t offset);
uint16_t envSetVariable(uint16_t segment, const char* name, const char* value);
uint16_t envClearTrailer(uint16_t segment);

// Blocks.
uint16_t envAllocateBlock(uint32_t bytes);        // 0 when bytes is 0 or no memory
void envFreeBlock(uint16_t segment);
uint16_t envCopyBlock(uint16_t source, uint16_t flags, uint32_t target);   // 0 on failure
uint16_t envSetSize(uint16_t segment, uint32_t bytes);   // the segment now holding it, or 0
uint16_t envResizeBy(uint16_t segment, int32_t delta);   // delta 0: the block size

// Shell-level operations on the current environment.
// The value, valid until three more successful lookups (the caller does not free it).
const char* getEnvVariable(const char* name);
// Forgets the kept lookup results without freeing them (after heapReset lost the heap).
void forgetEnvLookups();
// 0 done (also deleting an absent variable); 4 no room (message 24 unless initialising);
// 10 no environment (message 26). A null value deletes.
int setEnvVariable(const char* name, const char* value);
// Without keepCase the name takes the stored letter case of a usable match, else is
// upper-cased (in the caller's buffer).
int setEnvVariableCased(bool keepCase, char* name, const char* value);
int setOrDeleteEnvVariable(const char* name, const char* value);   // empty value deletes
// Empty text lists the environment (0); no usable '=' gives 1; else the '=' becomes NUL,
// *value points behind it and the result is 2.
int splitSetArgument(char* text, char** value);
void listEnvironment();

// Start-up, in the order start-up calls them.
void envDropForeignEnvironment();          // an environment outside the chain is dropped
char* envTrailerPath();                    // heap copy of the first trailer string, or nullptr
// The policy, the /E size (0: none given), and the 256 free bytes rule.
void envPrepareAtStartup(uint32_t requestedSize);
// COMSPEC = path, growing the environment once when it is full; deleted when it still fails.
int envStoreComspec(const char* path);

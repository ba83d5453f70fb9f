// The context block: the state that outlives one command (aliases, history, directory stack,
// last directory, swap information) kept in one DOS memory block in environment format.
// Kinds of entry are told apart by a tag byte; each tag has its own byte account and limit.
#pragma once

#include <cstdint>

#include "kernel/memory/address_space.h"

using kernel::FarPointer;

// Tags: the first byte of their numbered items' names, so they never collide with aliases.
constexpr uint8_t TAG_HISTORY = 2;
constexpr uint8_t TAG_DIRECTORY_STACK = 3;
constexpr uint8_t TAG_BATCH_NESTING = 4;   // only its status item and its share of the size
constexpr uint8_t TAG_LAST_DIRECTORY = 5;
constexpr uint8_t TAG_SWAP_INFO = 6;       // 1 program path, 2 command tail, 3 shell path
constexpr uint8_t TAG_ALIASES = 7;         // named entries, counted under this tag
constexpr uint8_t FIRST_TAG = TAG_HISTORY;
constexpr uint8_t LAST_TAG = TAG_ALIASES;

// Per-tag bookkeeping, in the shell's data.
struct ContextTagState {
    uint16_t limit;         // constant
    uint16_t current;       // bytes of the block counted for the tag, never below 0
    uint16_t lastNumber;    // highest item number in use; 0 when none
    uint16_t firstNumber;   // just below the oldest item still present
};
static_assert(sizeof(ContextTagState) == 8);

// The state of tag 2..7 (nullptr for any other tag).
ContextTagState* contextTagState(uint8_t tag);
// lastNumber - firstNumber when positive, else 0.
uint16_t contextItemCount(uint8_t tag);

// Status codes of the store.
constexpr uint16_t CONTEXT_OK = 0;
constexpr uint16_t CONTEXT_FAILED = 4;        // message 83 or 88 has been printed
constexpr uint16_t CONTEXT_MISSING = 10;      // no context block
constexpr uint16_t CONTEXT_NO_NUMBER = 12;    // contextPush: no item number is free
constexpr uint16_t FETCH_FOUND = 0;
constexpr uint16_t FETCH_ABSENT = 1;
constexpr uint16_t FETCH_NO_MEMORY = 2;
constexpr uint16_t NO_ITEM = 0xFFFF;          // contextRelative: no such item

// Room for an entry name: the tag byte, four hex digits and the NUL.
constexpr int CONTEXT_NAME_SIZE = 6;
// Tag byte and "%04x" of number, or the tag byte alone for number 0.
void contextItemName(char* buffer, uint8_t tag, uint16_t number);

// Sets, replaces or (value nullptr) deletes the entry `name`, counted under tag, evicting the
// oldest history or directory-stack items when the block is full. CONTEXT_OK, CONTEXT_FAILED
// (message printed, the block unchanged apart from evictions) or CONTEXT_MISSING.
uint16_t contextSet(uint8_t tag, const char* name, const char* value);
// contextSet of item `number`; on success the tag's numbers are widened to include it.
uint16_t contextStore(uint8_t tag, uint16_t number, const char* value);
// FETCH_FOUND, FETCH_ABSENT or FETCH_NO_MEMORY. With copyOut a heap copy of the value comes
// back (the caller frees it); with remove the item is then deleted. On FETCH_NO_MEMORY
// nothing is removed.
uint16_t contextFetch(bool remove, uint8_t tag, uint16_t number, char** copyOut);
// The value of the item inside the block, or the null pointer.
FarPointer contextItemAddress(uint8_t tag, uint16_t number);
// 0: the next new number; positive: that number; -1 the newest, -2 the one before ...;
// NO_ITEM when that is not above firstNumber.
uint16_t contextRelative(uint8_t tag, int16_t relative);
// Stores value as the next item, renumbering first when the numbers have run out.
// CONTEXT_OK, CONTEXT_FAILED, CONTEXT_MISSING or CONTEXT_NO_NUMBER.
uint16_t contextPush(uint8_t tag, const char* value);
// 1 with the newest item's value (removed from the block; the caller frees it); 0 when the
// tag is empty (then cleared) or memory ran out (message 17, the item kept).
uint16_t contextPop(uint8_t tag, char** copyOut);
// Deletes every numbered item of tag and resets its current, lastNumber and firstNumber.
void contextClearTag(uint8_t tag);
// Renumbers the tag's items 1, 2, 3 ... in block order (oldest first).
void contextRenumber(uint8_t tag);
// Lists the tag's items on standard output as "0001=value" lines and message 74 with their
// count, or message emptyMessage when there are none. 0, or CONTEXT_MISSING.
uint16_t contextList(uint8_t tag, uint16_t emptyMessage);

// History. 1 with the entry copied into buffer (at most size - 1 characters, NUL-terminated),
// 0 when there is no such entry or no memory.
uint16_t getHistoryEntry(int16_t relative, char* buffer, uint16_t size);
void addHistoryEntry(const char* line);

// The last directory, for CD -: a heap copy, or nullptr (message 17 when memory ran out).
char* getLastDirectory();
// Stores the current drive's current directory as the last directory (message 17 once and
// nothing changed when it cannot be read).
void saveLastDirectory();

// Total size of a new block.
constexpr uint32_t contextBlockSize(uint16_t batchLimit, uint16_t aliasLimit,
                                    uint16_t historyLimit, uint16_t stackLimit) {
    return uint32_t(batchLimit) * 99 + aliasLimit + historyLimit + stackLimit + 267;
}
constexpr uint16_t CONTEXT_SIZE_CEILING = 65523;

// Sizes, allocates and seeds a new block (the status items of tags 4, 7, 2, 3). On failure it
// abandons the shell (status 4 after message 18, status 5 after message 90).
void createContext();
// As createContext, returning the status instead of abandoning the shell: 0, 4 or 5.
uint16_t createContextBlock();
// A new block of `bytes` with the context's placement (last fit, upper memory first);
// 0 after message 18.
uint16_t allocateContext(uint32_t bytes);
// Around an external program: the block moves to the heap and back (it may return at another
// segment). A restore without DOS memory abandons the shell with status 4.
void parkContext();
void restoreContext();
bool contextParked();

// The alias entry's offset in the block, or 0xFFFF: name is upper-cased as a file name and
// looked up byte-exactly.
uint16_t findAlias(const char* name);
// The definition of the alias `name` (already upper-cased), or nullptr; valid until the
// block next changes.
const char* findAliasDefinition(const char* name);

// The one change-directory routine of CD, CHDIR, CDD, PUSHD and POPD: 0, or 1 after its message.
uint16_t changeDirectory(const char* text, bool changeDrive, const char* commandName);

// The DOS memory arena: memory control blocks in the kernel's memory, allocation strategies,
// the upper-memory link, and the list of lists. Services 48h, 49h, 4Ah, 52h, 5800h-5803h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/memory/address_space.h"

namespace kernel {

constexpr uint16_t OWNER_FREE = 0;
constexpr uint16_t OWNER_DOS = 8;

// Memory control block layout (one paragraph below the block it describes).
constexpr uint16_t MCB_SIGNATURE = 0;   // 'M' or 'Z'
constexpr uint16_t MCB_OWNER = 1;
constexpr uint16_t MCB_SIZE = 3;        // paragraphs, header not counted
constexpr uint16_t MCB_NAME = 8;        // 8 characters

constexpr uint8_t MCB_MEMBER = 'M';
constexpr uint8_t MCB_LAST = 'Z';

struct MemoryControlBlock {
    uint8_t signature;
    uint16_t owner;
    uint16_t size;
    uint8_t reserved[3];
    char name[8];
} __attribute__((packed));
static_assert(sizeof(MemoryControlBlock) == 16);
static_assert(offsetof(MemoryControlBlock, signature) == MCB_SIGNATURE);
static_assert(offsetof(MemoryControlBlock, owner) == MCB_OWNER);
static_assert(offsetof(MemoryControlBlock, size) == MCB_SIZE);
static_assert(offsetof(MemoryControlBlock, name) == MCB_NAME);

// The header at segment `header` (a copy; write it back with storeMcb).
MemoryControlBlock loadMcb(uint16_t header);
void storeMcb(uint16_t header, const MemoryControlBlock& block);

constexpr uint16_t CONVENTIONAL_END = 0xA000;  // first segment past 640 KB

// Upper memory, linked the way DOS 5 does it: the header at UPPER_MEMORY_HEAD is a block owned
// by DOS and named "SC" that spans the video area up to the first upper memory block. Two
// regions of upper memory follow, with another "SC" block (a ROM gap) between them; the last
// block of the whole chain ends at EFFFh. With the link off, the last conventional block
// (the one just below UPPER_MEMORY_HEAD) is 'Z'; with it on, 'M'.
constexpr uint16_t UPPER_MEMORY_HEAD = 0x9FFF;
constexpr uint16_t UPPER_REGION1_HEADER = 0xC7FF;   // data C800h-D7FEh
constexpr uint16_t UPPER_GAP_HEADER = 0xD7FF;       // "SC", D800h-DFFEh
constexpr uint16_t UPPER_REGION2_HEADER = 0xDFFF;   // data E000h-EFFFh
constexpr uint16_t UPPER_MEMORY_END = 0xF000;       // first segment past upper memory

// Strategy values of 5801h: low bits 0 first, 1 best, 2 last fit; 40h upper only, 80h upper first.
constexpr uint16_t STRATEGY_FIRST_FIT = 0x00;
constexpr uint16_t STRATEGY_BEST_FIT = 0x01;
constexpr uint16_t STRATEGY_LAST_FIT = 0x02;
constexpr uint16_t STRATEGY_UPPER_ONLY = 0x40;
constexpr uint16_t STRATEGY_UPPER_FIRST = 0x80;

// 48h: on success `segment` is the new block (owned by the current PSP; by DOS, 8, while no
// process runs). On failure returns
// ERROR_NOT_ENOUGH_MEMORY (or ERROR_ARENA_TRASHED) and `largest` is the largest free block.
// The upper-memory bits of the strategy count only while upper memory is linked; with the
// link on, the plain strategies search the whole chain (so last fit lands in upper memory).
uint16_t allocateMemory(uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
// EXEC's block for a program: `want` paragraphs when a free block holds them, else the
// largest free block when it holds `need` (`paragraphs` says what was taken). With upper
// memory linked the strategy's upper-memory bits choose where: 80h looks through upper memory
// first and then through conventional memory, 40h through upper memory alone. `want` is
// looked for in each part before any part's largest block is taken, so a .COM (want FFFFh)
// goes into the largest upper block when the program fits there, and an .EXE whose maximum
// fits nowhere up high but low gets its maximum low. ERROR_NOT_ENOUGH_MEMORY (nothing taken)
// when no part has `need`.
uint16_t allocateProgramMemory(uint16_t need, uint16_t want, uint16_t& segment,
                               uint16_t& paragraphs);
// 49h: ERROR_INVALID_BLOCK when no control block is at segment - 1.
uint16_t freeMemory(uint16_t segment);
// 4Ah: on failure `largest` is the most the block can grow to and the block is unchanged.
uint16_t resizeMemory(uint16_t segment, uint16_t paragraphs, uint16_t& largest);
// 5800h/5801h: setting refuses (ERROR_INVALID_FUNCTION) values other than 00h-02h,
// 40h-42h and 80h-82h.
uint16_t getAllocationStrategy();
uint16_t setAllocationStrategy(uint16_t strategy);
// 5802h/5803h: the link of upper memory into the chain.
bool getUpperMemoryLink();
uint16_t setUpperMemoryLink(bool linked);
// 52h: ES:BX of the list of lists; the word at ES:BX-2 is the first MCB segment.
FarPointer listOfLists();
uint16_t firstMemoryControlBlock();
// Walks the whole chain (upper memory too, linked or not): DOS_OK, or ERROR_ARENA_TRASHED
// when a header has a bad signature or points outside the address space.
uint16_t checkArena();
// Frees every block owned by `psp` (process termination), upper memory included.
void freeBlocksOwnedBy(uint16_t psp);
// Sets up the arena at boot: one free block from `firstSegment` to the end of conventional
// memory, the upper memory blocks, strategy first fit, link off.
void initialiseArena(uint16_t firstSegment);

}  // namespace kernel

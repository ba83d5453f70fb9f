// The DOS memory arena: memory control blocks in the kernel's memory, allocation strategies,
// the upper-memory link, and the list of lists. Services 48h, 49h, 4Ah, 52h, 5800h-5803h.
#pragma once

#include <cstdint>

#include "memory.h"

namespace kernel {

constexpr uint16_t OWNER_FREE = 0;
constexpr uint16_t OWNER_DOS = 8;

// Memory control block layout (one paragraph below the block it describes).
constexpr uint16_t MCB_SIGNATURE = 0;   // 'M' or 'Z'
constexpr uint16_t MCB_OWNER = 1;
constexpr uint16_t MCB_SIZE = 3;        // paragraphs, header not counted
constexpr uint16_t MCB_NAME = 8;        // 8 characters

constexpr uint16_t CONVENTIONAL_END = 0xA000;  // first segment past 640 KB

// Strategy values of 5801h: low bits 0 first, 1 best, 2 last fit; 40h upper only, 80h upper first.
constexpr uint16_t STRATEGY_FIRST_FIT = 0x00;
constexpr uint16_t STRATEGY_BEST_FIT = 0x01;
constexpr uint16_t STRATEGY_LAST_FIT = 0x02;
constexpr uint16_t STRATEGY_UPPER_ONLY = 0x40;
constexpr uint16_t STRATEGY_UPPER_FIRST = 0x80;

// 48h: on success `segment` is the new block (owned by the current PSP). On failure returns
// ERROR_NOT_ENOUGH_MEMORY (or ERROR_ARENA_TRASHED) and `largest` is the largest free block.
uint16_t allocateMemory(uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
// 49h
uint16_t freeMemory(uint16_t segment);
// 4Ah: on failure `largest` is the most the block can grow to.
uint16_t resizeMemory(uint16_t segment, uint16_t paragraphs, uint16_t& largest);
// 5800h/5801h
uint16_t getAllocationStrategy();
uint16_t setAllocationStrategy(uint16_t strategy);
// 5802h/5803h: the link of upper memory into the chain.
bool getUpperMemoryLink();
uint16_t setUpperMemoryLink(bool linked);
// 52h: ES:BX of the list of lists; the word at ES:BX-2 is the first MCB segment.
FarPointer listOfLists();
uint16_t firstMemoryControlBlock();
// Frees every block owned by `psp` (process termination).
void freeBlocksOwnedBy(uint16_t psp);
// Sets up the arena at boot: conventional memory from `firstSegment`, upper memory if any.
void initialiseArena(uint16_t firstSegment);

}  // namespace kernel

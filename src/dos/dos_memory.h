// The DOS memory arena as the shell sees it: the chain of memory control blocks, allocation
// with an explicit strategy and upper-memory link, and the consistency checks of the chain and
// of the shell's heap that end the shell when either is damaged.
#pragma once

#include <cstdint>

// Allocation mode bits of allocateDosMemory.
constexpr uint16_t ALLOC_STRATEGY_MASK = 0x000F;   // 0 first, 1 best, 2 last fit
constexpr uint16_t ALLOC_KEEP_STRATEGY = 0x000F;   // leave the DOS strategy as it is
constexpr uint16_t ALLOC_QUERY = 0x0010;           // answer the largest free block on failure
constexpr uint16_t ALLOC_UPPER_ONLY = 0x0040;
constexpr uint16_t ALLOC_UPPER_FIRST = 0x0080;

// The segment of the first control block (the word before the list of lists).
uint16_t firstMemoryBlock();
// header + size + 1 for an 'M' block, else 0.
uint16_t nextMemoryBlock(uint16_t header);
// Calls callback(argument, header) for each block from `start` (0: the first), with upper
// memory linked in for the walk. A nonzero answer ends the walk with it; the 'Z' block ends it
// with 0, a header with another signature with FFFFh.
using MemoryBlockCallback = uint16_t (*)(void* argument, uint16_t header);
uint16_t walkMemoryChain(uint16_t start, MemoryBlockCallback callback, void* argument);
// 1 when `header` is a control block of the chain, 0 when not, FFFFh when the chain is broken.
uint16_t isMemoryBlock(uint16_t header);
// The block's size in bytes: 0 for segment 0, 65535 from 4096 paragraphs up.
uint16_t dosBlockBytes(uint16_t segment);
constexpr uint16_t bytesToParagraphs(uint32_t bytes) {
    return uint16_t(bytes / 16 + (bytes % 16 ? 1 : 0));
}

// The new block's segment, or 0 (with ALLOC_QUERY: the largest free block's size instead).
// The strategy and upper-memory link are put back as found.
uint16_t allocateDosMemory(uint16_t paragraphs, uint16_t mode);
// A block owned by DOS (owner 8), so that it outlives the shell.
uint16_t allocateSystemBlock(uint32_t bytes, uint16_t mode);
// A plain block while swapping is unavailable, else a system block.
uint16_t allocateShellBlock(uint32_t bytes, uint16_t mode);
uint16_t releaseDosBlock(uint16_t segment);      // the DOS error, 0 on success
uint16_t releaseShellBlock(uint16_t segment);    // gives the block back to the shell first
uint16_t resizeDosBlock(uint16_t segment, uint16_t paragraphs);   // 0 done, 1 failed
uint16_t getAllocationStrategy();                 // 0 on failure
uint16_t setAllocationStrategy(uint16_t strategy);
uint16_t getUpperMemoryLink();                    // 1 linked; 0 not linked or failure
uint16_t setUpperMemoryLink(uint16_t on);

// Reading and writing the fields of a control block (the header segment, not the block's).
char mcbSignature(uint16_t header);
uint16_t mcbOwner(uint16_t header);
void setMcbOwner(uint16_t header, uint16_t owner);
uint16_t mcbParagraphs(uint16_t header);

// Walk the chain and end the shell (exit code 124, after a console message and a key) when a
// block would run past the end of the address space. Does not nest.
void checkMemoryChain();
// Verify the shell's heap; damage ends the shell like checkMemoryChain.
void checkHeap();

// How the shell ends after damage: the shell may install its own ending (which must not
// return); by default exit() runs the exit handlers, the normal termination path here.
constexpr int DAMAGE_EXIT_CODE = 124;
using ShellEndHandler = void (*)(int exitCode);   // dosLibrary.shellEndHandler

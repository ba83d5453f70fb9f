// The characters of the built-in code pages, and the tables derived from them that live in
// DOS memory (for the country data and the console).
#pragma once

#include <cstdint>

#include "kernel/memory/address_space.h"

namespace kernel {

struct CodePageCharacters {
    uint16_t number;
    uint16_t upperHalf[128];   // Unicode of 80h-FFh
};

extern const CodePageCharacters CODE_PAGE_437;
extern const CodePageCharacters CODE_PAGE_850;

// The code page of that number, or nullptr.
const CodePageCharacters* findCodePage(uint16_t number);

// The byte of `codePoint` in `page`, or -1 when the page lacks it.
int encodeCharacter(const CodePageCharacters& page, uint32_t codePoint);

// Writes the case, file-name and collating tables of `page` into DOS memory and makes it the
// page that codePageToUnicode and friends use.
void installCodePageTables(const CodePageCharacters& page);
// Where installCodePageTables put table `id` (2-7 as 6502h-6507h number them).
bool codePageTable(uint8_t id, FarPointer& table);
// The far routine of the country block that upper-cases AL.
FarPointer caseMapRoutine();

}  // namespace kernel

// Country data and code pages: 6501h-6506h, 6601h/6602h, 38h. The tables live in DOS memory,
// since programs get far pointers to them.
#pragma once

#include <cstdint>

#include "memory.h"

namespace kernel {

// 6501h: fills up to `size` bytes at `buffer` in DOS layout (info id, size, country, code page,
// the 38h block); returns the bytes written or 0 for an unknown country/code page pair.
uint16_t getExtendedCountryInfo(uint16_t country, uint16_t codePage, uint8_t* buffer,
                                uint16_t size);
// 6502h-6507h: a far pointer to the table (size word first). `id` 2 upper case, 3 lower case,
// 4 file-name upper case, 5 file-name terminators, 6 collating, 7 DBCS. False when unknown.
bool getCountryTable(uint8_t id, FarPointer& table);
// 38h: the 34-byte country block of the current country.
void getCountryBlock(uint8_t* buffer);
uint16_t currentCountry();
// 6601h/6602h
uint16_t activeCodePage();
uint16_t systemCodePage();
uint16_t setCodePage(uint16_t codePage);   // DOS_OK or ERROR_INVALID_FUNCTION
// Host conversion for the console: code page byte <-> Unicode.
uint32_t codePageToUnicode(uint8_t ch);
int unicodeToCodePage(uint32_t codePoint);   // -1 when the code page has no such character
// Upper-case mapping of one character in the active code page.
uint8_t upcase(uint8_t ch);

// Boot: returns false when the country or code page is not known.
bool initialiseCountry(uint16_t country, uint16_t codePage);

}  // namespace kernel

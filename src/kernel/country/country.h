// Country data and code pages: 6501h-6506h, 6601h/6602h, 38h. The tables live in DOS memory,
// since programs get far pointers to them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/memory/address_space.h"

namespace kernel {

// The 34-byte country block of 38h (also bytes 7-40 of 6501h's answer).
struct CountryBlock {
    uint16_t dateFormat;            // 0 month-day-year, 1 day-month-year, 2 year-month-day
    char currency[5];               // NUL-terminated, in the code page
    char thousandsSeparator[2];
    char decimalSeparator[2];
    char dateSeparator[2];
    char timeSeparator[2];
    uint8_t currencyFormat;         // bit 0 symbol after the amount, bit 1 a blank between
    uint8_t currencyDigits;
    uint8_t timeFormat;             // bit 0: 24-hour clock
    uint32_t caseMapRoutine;        // far routine: upper case of AL (80h and up)
    char dataListSeparator[2];
    uint8_t reserved[10];
} __attribute__((packed));
static_assert(sizeof(CountryBlock) == 34);
static_assert(offsetof(CountryBlock, currencyFormat) == 0x0F);
static_assert(offsetof(CountryBlock, caseMapRoutine) == 0x12);
static_assert(offsetof(CountryBlock, dataListSeparator) == 0x16);

// 6501h's answer: info id 1, the size of what follows (38), country, code page, the block.
struct ExtendedCountryInfo {
    uint8_t infoId;
    uint16_t size;
    uint16_t country;
    uint16_t codePage;
    CountryBlock block;
} __attribute__((packed));
static_assert(sizeof(ExtendedCountryInfo) == 41);

// 6501h: fills up to `size` bytes at `buffer` with ExtendedCountryInfo; `country` and
// `codePage` FFFFh mean the current ones. Returns the bytes written, or 0 for an unknown
// country or code page (or a buffer below 5 bytes).
uint16_t getExtendedCountryInfo(uint16_t country, uint16_t codePage, uint8_t* buffer,
                                uint16_t size);
// 6502h-6507h: a far pointer to the table (size word first) of the active code page. `id`
// 2 upper case (128 entries, 80h-FFh), 3 lower case (256), 4 file-name upper case (128),
// 5 file-name terminators, 6 collating (256), 7 DBCS (empty). False when unknown.
bool getCountryTable(uint8_t id, FarPointer& table);
// 38h: the 34-byte country block of the current country.
void getCountryBlock(uint8_t* buffer);
uint16_t currentCountry();
// 38h set: false (country unchanged) when the country is not known.
bool setCountry(uint16_t country);
// 6601h/6602h
uint16_t activeCodePage();
uint16_t systemCodePage();
uint16_t setCodePage(uint16_t codePage);   // DOS_OK or ERROR_INVALID_FUNCTION
// Host conversion for the console: code page byte <-> Unicode (00h-7Fh are ASCII).
uint32_t codePageToUnicode(uint8_t ch);
int unicodeToCodePage(uint32_t codePoint);   // -1 when the code page has no such character
// Lower case of a Latin letter of the built-in code pages (others unchanged).
uint32_t lowerCaseCodePoint(uint32_t codePoint);
// Upper-case mapping of one character in the active code page (ASCII below 80h).
uint8_t upcase(uint8_t ch);
// The file-name upper-case mapping of the active code page.
uint8_t upcaseFileNameChar(uint8_t ch);

// Boot: returns false when the country or code page is not known (nothing changes then).
bool initialiseCountry(uint16_t country, uint16_t codePage);

}  // namespace kernel

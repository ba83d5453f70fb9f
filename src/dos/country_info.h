// The shell's copy of the DOS country information (formats, separators, case and file-name
// tables), read from DOS on first use and again after a change of country or code page.
#pragma once

#include <cstdint>

#include "kernel/memory/address_space.h"

using kernel::FarPointer;

struct CountryInfo {
    // Table pointers ready for indexing by character code (size word skipped; a table of 128
    // entries or fewer describes 80h-FFh, so its pointer is moved back by 128).
    FarPointer upperCaseTable;
    FarPointer lowerCaseTable;
    FarPointer fileNameUpperCaseTable;
    FarPointer collatingTable;
    FarPointer illegalFileNameCharacters;
    uint16_t illegalCharacterCount;
    uint16_t upperCaseSize, lowerCaseSize, fileNameUpperCaseSize, collatingSize;
    uint16_t countryCode;
    uint16_t codePage;
    uint16_t dateFormat;          // 0 month-day-year, 1 day-month-year, 2 year-month-day
    char currencySymbol[6];
    char thousandsSeparator[3];
    char decimalSeparator[3];
    char dateSeparator[3];
    char timeSeparator[3];
    char dataListSeparator[3];
    uint8_t currencyFormat;
    uint8_t currencyDigits;
    uint8_t timeFormat;           // nonzero: 24-hour clock
    uint8_t lowestFileNameChar, highestFileNameChar;
    uint8_t lowestExcludedChar, highestExcludedChar;
    uint8_t loaded;
};

// The information, loaded on first use.
const CountryInfo& countryInfo();
// The information, read again first when it was forgotten since the last read.
const CountryInfo& refreshCountryInfo();
// The next refreshCountryInfo reads from DOS again (CHCP, installed commands and every
// external program may have changed the country or code page).
void forgetCountryInfo();
// Zeroes and reads the whole record from DOS now.
void loadCountryInfo();

uint8_t upcaseChar(uint8_t ch);
uint8_t upcaseFileNameChar(uint8_t ch);
// True when ch is one of the country's illegal file-name characters (the terminator list).
bool isIllegalFileNameListed(uint8_t ch);

// The country information: read from DOS as a whole (6501h-6506h) into one record, with the
// case mappings built on its tables.
#include "country_info.h"

#include <cstddef>
#include <cstring>

#include "base/ascii.h"
#include "dos/dos_memory.h"
#include "dos/far_memory.h"
#include "dos/library_state.h"
#include "kernel/country/country.h"


namespace {


// The 6501h buffer: id, size, country, code page, then the 38h country block.
struct ExtendedCountryBuffer {
    uint8_t id;
    uint16_t size;
    uint16_t country;
    uint16_t codePage;
    uint16_t dateFormat;
    char currency[5];
    char thousands[2];
    char decimal[2];
    char date[2];
    char time[2];
    uint8_t currencyFormat;
    uint8_t currencyDigits;
    uint8_t timeFormat;
    uint32_t caseMapRoutine;
    char dataList[2];
    uint8_t reserved[10];
} __attribute__((packed));
// The 41 bytes add up only because the struct is packed: 7 bytes of header, then the date format
// at 7, with the data-list separator at 29 after the 4-byte routine pointer at 25. Padding after
// id would shift the other fields away from the bytes DOS wrote.
static_assert(sizeof(ExtendedCountryBuffer) == 41);
static_assert(offsetof(ExtendedCountryBuffer, dateFormat) == 7);
static_assert(offsetof(ExtendedCountryBuffer, dataList) == 29);

// Must stay at least sizeof(ExtendedCountryBuffer), 41, because loadCountryInfo copies that many
// bytes out of the buffer.
constexpr uint16_t COUNTRY_BUFFER_SIZE = 50;

// A table pointer ready for indexing by character: past the size word, and 128 back for a
// table that only covers 80h-FFh.
void storeTable(uint8_t id, FarPointer& pointer, uint16_t& size) {
    FarPointer table;
    // On failure pointer and size keep the zeros set by loadCountryInfo, and mapThrough takes size
    // 0 to mean that there is no table.
    if (!kernel::getCountryTable(id, table) || isNull(table)) return;
    size = kernel::readWord(table.segment, table.offset);
    // The address is split again so that the offset is at most 15 and adding a character code
    // cannot wrap. A 128-entry table at 1234:0010 has its entries at 12352h; less 80h that is
    // 122D2h, stored as 122D:0002, and index 80h lands on 12352h again.
    uint32_t linear = kernel::linearAddress(table.segment, table.offset) + 2;
    if (size <= 128) linear -= 128;
    pointer = {uint16_t(linear >> 4), uint16_t(linear & 15)};
}

// Without a table (the country call failed) characters from 80h take the kernel's own mapping
// of the active code page.
uint8_t mapThrough(FarPointer table, uint16_t size, uint8_t ch) {
    // With 256 entries even 'a' is looked up. With 128 only 80h and above are, since a lower index
    // would read the memory in front of the table.
    if (size > 128 || ch >= 0x80) {
        if (size == 0) return ch >= 0x80 ? kernel::upcase(ch) : asciiUpper(ch);
        return kernel::readByte(table.segment, uint16_t(table.offset + ch));
    }
    return asciiUpper(ch);
}

// The destination needs n + 1 bytes, which is why the text fields of CountryInfo are one longer
// than their DOS counterparts.
void copyText(char* destination, const char* source, size_t n) {
    std::memcpy(destination, source, n);
    destination[n] = '\0';
}

}  // namespace

void loadCountryInfo() {
    CountryInfo& info = dosLibrary.country;
    checkHeap();
    checkMemoryChain();
    // Cleared first so that whatever DOS does not deliver below reads as zero or null rather than
    // as the previous country's value. The reference info stays valid, as the record is
    // overwritten in place.
    dosLibrary.country = CountryInfo{};

    uint8_t buffer[COUNTRY_BUFFER_SIZE] = {};
    uint16_t country = kernel::currentCountry();
    uint16_t codePage = kernel::activeCodePage();
    // Nonzero means success here. Otherwise the formats stay zero, but the tables below are still
    // tried.
    if (kernel::getExtendedCountryInfo(country, codePage, buffer, COUNTRY_BUFFER_SIZE) != 0) {
        ExtendedCountryBuffer data;
        std::memcpy(&data, buffer, sizeof data);
        info.countryCode = data.country;
        info.codePage = data.codePage;
        info.dateFormat = data.dateFormat;
        copyText(info.currencySymbol, data.currency, 5);
        copyText(info.thousandsSeparator, data.thousands, 2);
        copyText(info.decimalSeparator, data.decimal, 2);
        copyText(info.dateSeparator, data.date, 2);
        copyText(info.timeSeparator, data.time, 2);
        copyText(info.dataListSeparator, data.dataList, 2);
        info.currencyFormat = data.currencyFormat;
        info.currencyDigits = data.currencyDigits;
        info.timeFormat = data.timeFormat;
    }
    // Each table is fetched on its own, so one that is missing does not disturb the others.
    storeTable(2, info.upperCaseTable, info.upperCaseSize);
    storeTable(3, info.lowerCaseTable, info.lowerCaseSize);
    storeTable(4, info.fileNameUpperCaseTable, info.fileNameUpperCaseSize);
    storeTable(6, info.collatingTable, info.collatingSize);

    // File-name terminators: size word, then ranges at 3, 4, 6, 7, the list's length at 9.
    FarPointer terminators;
    // When this fails the list pointer stays null, which isIllegalFileNameListed tests before
    // searching.
    if (kernel::getCountryTable(5, terminators) && !isNull(terminators)) {
        auto byteOf = [&](uint16_t at) {
            return kernel::readByte(terminators.segment, uint16_t(terminators.offset + at));
        };
        info.lowestFileNameChar = byteOf(3);
        info.highestFileNameChar = byteOf(4);
        info.lowestExcludedChar = byteOf(6);
        info.highestExcludedChar = byteOf(7);
        info.illegalCharacterCount = byteOf(9);
        info.illegalFileNameCharacters = farAdvance(terminators, 10);
    }
    // Set even when calls above failed, so that countryInfo does not ask DOS again for each
    // character it maps.
    info.loaded = 1;
    checkHeap();
    checkMemoryChain();
}

const CountryInfo& countryInfo() {
    // Tests loaded, not countryCurrent: after forgetCountryInfo this still returns the old record
    // until refreshCountryInfo is called.
    if (!dosLibrary.country.loaded) loadCountryInfo();
    return dosLibrary.country;
}

const CountryInfo& refreshCountryInfo() {
    // The load made by countryInfo does not set countryCurrent, so a refresh after it still reads
    // once more.
    if (!dosLibrary.countryCurrent) {
        loadCountryInfo();
        dosLibrary.countryCurrent = true;
    }
    return dosLibrary.country;
}

void forgetCountryInfo() { dosLibrary.countryCurrent = false; }

uint8_t upcaseChar(uint8_t ch) {
    const CountryInfo& country = countryInfo();
    return mapThrough(country.upperCaseTable, country.upperCaseSize, ch);
}

uint8_t upcaseFileNameChar(uint8_t ch) {
    const CountryInfo& country = countryInfo();
    return mapThrough(country.fileNameUpperCaseTable, country.fileNameUpperCaseSize, ch);
}

bool isIllegalFileNameListed(uint8_t ch) {
    const CountryInfo& country = countryInfo();
    if (isNull(country.illegalFileNameCharacters)) return false;
    return !isNull(farMemChr(country.illegalFileNameCharacters, ch, country.illegalCharacterCount));
}

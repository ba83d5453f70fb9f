// Country data: the built-in countries with their date, time and currency conventions, the
// current country and code page, and the services over them (38h, 6501h-6507h, 6601h/6602h).
#include "kernel/country/country.h"

#include <cstring>
#include <string_view>

#include "kernel/country/codepage_tables.h"
#include "kernel/dos_errors.h"

namespace kernel {

namespace {

// Compact source form of a country; makeBlock expands it into the packed DOS layout, so the field
// order here is free to differ from CountryBlock.
struct Country {
    uint16_t code;
    uint8_t dateFormat;             // 0 MDY, 1 DMY, 2 YMD
    std::string_view currency;      // UTF-8, encoded in the active code page on use
    char thousands, decimal, dateSeparator, timeSeparator;
    uint8_t currencyFormat;         // bit 0 symbol after, bit 1 blank between
    uint8_t currencyDigits;
    bool clock24;
    char dataList;
};

// The first row is the current country until another is set. The currency format combines both
// bits: Germany's 3 puts "DM" after the amount with a blank between, Denmark's 2 leaves the symbol
// in front with a blank.
constexpr Country COUNTRIES[] = {
    {1, 0, "$", ',', '.', '-', ':', 0, 2, false, ','},        // United States
    {31, 1, "f", '.', ',', '-', ':', 2, 2, true, ';'},        // Netherlands
    {33, 1, "F", ' ', ',', '/', ':', 3, 2, true, ';'},        // France
    {34, 1, "Pts", '.', ',', '/', ':', 3, 0, true, ';'},      // Spain
    {39, 1, "L.", '.', ',', '/', '.', 2, 0, true, ';'},       // Italy
    {41, 1, "Fr.", '\'', '.', '.', '.', 2, 2, true, ';'},     // Switzerland
    {44, 1, "\u00A3", ',', '.', '/', ':', 0, 2, true, ','},   // United Kingdom
    {45, 1, "kr", '.', ',', '-', '.', 2, 2, true, ';'},       // Denmark
    {46, 2, "Kr", ' ', ',', '-', '.', 3, 2, true, ';'},       // Sweden
    {47, 1, "Kr", '.', ',', '.', '.', 2, 2, true, ';'},       // Norway
    {49, 1, "DM", '.', ',', '.', ':', 3, 2, true, ';'},       // Germany
    {81, 2, "\u00A5", ',', '.', '-', ':', 0, 0, true, ','},   // Japan
    {358, 1, "mk", ' ', ',', '.', '.', 3, 2, true, ';'},      // Finland
};

// Points into COUNTRIES and is never null, since the setters look a country up before they assign
// it.
const Country* current = &COUNTRIES[0];
// Must name a page findCodePage knows: getCountryBlock dereferences the lookup without a check.
uint16_t active = 437;
uint16_t system = 437;

// The result points into the static table, so it stays valid and callers may keep it.
const Country* findCountry(uint16_t code) {
    for (const Country& country : COUNTRIES)
        if (country.code == code) return &country;
    return nullptr;
}

// Decodes one UTF-8 sequence of the built-in texts (they hold nothing beyond U+FFFF).
uint32_t nextCodePoint(std::string_view text, size_t& at) {
    uint8_t lead = uint8_t(text[at++]);
    if (lead < 0x80) return lead;
    // The pound sign is C2h A3h: one extra byte, C2h & 1Fh = 2, then (2 << 6) | 23h = A3h.
    int extra = lead >= 0xE0 ? 2 : 1;
    uint32_t c = lead & (extra == 2 ? 0x0F : 0x1F);
    while (extra-- && at < text.size()) c = (c << 6) | (uint8_t(text[at++]) & 0x3F);
    return c;
}

// The country block in the code page `page`.
CountryBlock makeBlock(const Country& country, const CodePageCharacters& page) {
    // Zeroed first, so each one-character separator and the currency text end in NUL and the
    // reserved bytes are 0.
    CountryBlock block{};
    block.dateFormat = country.dateFormat;
    size_t length = 0;
    // Counts encoded characters, not UTF-8 bytes, and stops at four so that the fifth byte stays
    // NUL.
    for (size_t at = 0; at < country.currency.size() && length < 4;) {
        uint32_t c = nextCodePoint(country.currency, at);
        int byte = encodeCharacter(page, c);
        block.currency[length++] = char(byte < 0 ? '?' : byte);
    }
    block.thousandsSeparator[0] = country.thousands;
    block.decimalSeparator[0] = country.decimal;
    block.dateSeparator[0] = country.dateSeparator;
    block.timeSeparator[0] = country.timeSeparator;
    block.currencyFormat = country.currencyFormat;
    block.currencyDigits = country.currencyDigits;
    block.timeFormat = country.clock24 ? 1 : 0;
    FarPointer routine = caseMapRoutine();
    // Segment in the high word puts the offset first in little-endian memory, the layout of a
    // real-mode far pointer: 1234h:0010h becomes 12340010h.
    block.caseMapRoutine = uint32_t(routine.segment) << 16 | routine.offset;
    block.dataListSeparator[0] = country.dataList;
    return block;
}

}  // namespace

uint16_t getExtendedCountryInfo(uint16_t country, uint16_t codePage, uint8_t* buffer,
                                uint16_t size) {
    const Country* data = country == 0xFFFF ? current : findCountry(country);
    // The page may differ from the active one; it decides only the reported number and how the
    // currency text is encoded.
    const CodePageCharacters* page = findCodePage(codePage == 0xFFFF ? active : codePage);
    if (!data || !page || size < 5) return 0;
    ExtendedCountryInfo info{};
    info.infoId = 1;
    // 41 - 3 = 38: the id byte and the size word itself are not counted. It stays 38 even when the
    // answer is cut short.
    info.size = sizeof info - 3;
    info.country = data->code;
    info.codePage = page->number;
    info.block = makeBlock(*data, *page);
    // A 10-byte buffer gets the first 10 bytes of the answer, a 100-byte one gets 41.
    uint16_t count = size < sizeof info ? size : uint16_t(sizeof info);
    std::memcpy(buffer, &info, count);
    return count;
}

bool getCountryTable(uint8_t id, FarPointer& table) { return codePageTable(id, table); }

// The caller must provide room for all 34 bytes, as no size is passed.
void getCountryBlock(uint8_t* buffer) {
    CountryBlock block = makeBlock(*current, *findCodePage(active));
    std::memcpy(buffer, &block, sizeof block);
}

uint16_t currentCountry() { return current->code; }

// Leaves the code page and its tables alone. FFFFh is not special here and fails like any unlisted
// code.
bool setCountry(uint16_t country) {
    const Country* data = findCountry(country);
    if (!data) return false;
    current = data;
    return true;
}

uint16_t activeCodePage() { return active; }
uint16_t systemCodePage() { return system; }

uint16_t setCodePage(uint16_t codePage) {
    const CodePageCharacters* page = findCodePage(codePage);
    if (!page) return ERROR_INVALID_FUNCTION;
    active = codePage;
    // Keeps the tables in DOS memory and the character conversions in step with the number
    // activeCodePage reports.
    installCodePageTables(*page);
    return DOS_OK;
}

bool initialiseCountry(uint16_t country, uint16_t codePage) {
    const Country* data = findCountry(country);
    const CodePageCharacters* page = findCodePage(codePage);
    // Both lookups come before the first assignment, so a bad code page cannot leave a new country
    // half set.
    if (!data || !page) return false;
    current = data;
    // The system code page is set only here; setCodePage later changes just the active one.
    active = system = codePage;
    installCodePageTables(*page);
    return true;
}

}  // namespace kernel

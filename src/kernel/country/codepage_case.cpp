// The tables of a code page, derived from its characters: upper case, lower case, file-name
// upper case, collating order, the file-name terminators, and the Unicode mapping. A letter
// whose capital the code page lacks is upper-cased to its plain ASCII letter, as DOS does
// (so a grave a in 437 becomes A); the tables sit in DOS memory for programs to read.
#include <cctype>
#include <cstring>

#include "base/ascii.h"
#include "kernel/country/codepage_tables.h"
#include "kernel/machine.h"
#include "kernel/memory/dos_data.h"

namespace kernel {

namespace {

// Plain letter of the accented Latin-1 letters U+00C0-U+00FF, 0 where there is none.
constexpr char LATIN1_BASE_LETTERS[] =
    "AAAAAAACEEEEIIII"    // C0h-CFh
    "DNOOOOO\0OUUUUY\0s"  // D0h-DFh
    "aaaaaaaceeeeiiii"    // E0h-EFh
    "dnooooo\0ouuuuy\0y"; // F0h-FFh
static_assert(sizeof(LATIN1_BASE_LETTERS) == 65);

char baseLetter(uint32_t codePoint) {
    if (codePoint < 0x80) return std::isalpha(int(codePoint)) ? char(codePoint) : 0;
    if (codePoint >= 0xC0 && codePoint <= 0xFF) return LATIN1_BASE_LETTERS[codePoint - 0xC0];
    if (codePoint == 0x0131) return 'i';   // dotless i
    return 0;
}

// Simple case mapping of the Latin letters the two code pages hold.
uint32_t unicodeUpper(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c == 0x131) return 'I';
    return c;
}
uint32_t unicodeLower(uint32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}

// Offsets of the tables in the DOS data segment: each starts with its size word.
constexpr uint16_t UPPER_TABLE = DOS_COUNTRY_TABLES;                 // 128 entries
constexpr uint16_t LOWER_TABLE = UPPER_TABLE + 2 + 128;              // 256 entries
constexpr uint16_t FILE_NAME_UPPER_TABLE = LOWER_TABLE + 2 + 256;    // 128 entries
constexpr uint16_t TERMINATOR_TABLE = FILE_NAME_UPPER_TABLE + 2 + 128;
constexpr uint16_t COLLATING_TABLE = TERMINATOR_TABLE + 2 + 22;      // 256 entries
constexpr uint16_t DBCS_TABLE = COLLATING_TABLE + 2 + 256;
constexpr uint16_t CASE_MAP_ROUTINE = DBCS_TABLE + 4;
static_assert(CASE_MAP_ROUTINE + 16 <= (FIRST_MCB_SEGMENT - DOS_DATA_SEGMENT) * 16);

// The characters DOS refuses in file names, and the layout of 6505h's table around them.
constexpr char TERMINATORS[] = ".\"/\\[]:|<>+=;,";
constexpr uint8_t TERMINATOR_COUNT = sizeof(TERMINATORS) - 1;
static_assert(8 + TERMINATOR_COUNT == 22);

const CodePageCharacters* activePage = &CODE_PAGE_437;

uint8_t upperOf(const CodePageCharacters& page, uint8_t ch) {
    uint32_t c = ch < 0x80 ? ch : page.upperHalf[ch - 0x80];
    uint32_t upper = unicodeUpper(c);
    if (upper == c) return ch;
    int byte = encodeCharacter(page, upper);
    if (byte >= 0) return uint8_t(byte);
    char base = baseLetter(c);
    return base ? uint8_t(std::toupper(base)) : ch;
}

uint8_t lowerOf(const CodePageCharacters& page, uint8_t ch) {
    uint32_t c = ch < 0x80 ? ch : page.upperHalf[ch - 0x80];
    int byte = encodeCharacter(page, unicodeLower(c));
    return byte >= 0 ? uint8_t(byte) : ch;
}

// Letters sort as their plain capital letter; everything else by its own code.
uint8_t collatingOf(const CodePageCharacters& page, uint8_t ch) {
    uint32_t c = ch < 0x80 ? ch : page.upperHalf[ch - 0x80];
    char base = baseLetter(c);
    return base ? uint8_t(std::toupper(base)) : ch;
}

void writeTable(uint16_t offset, uint16_t size, uint8_t (*entry)(const CodePageCharacters&, uint8_t),
                const CodePageCharacters& page) {
    writeWord(DOS_DATA_SEGMENT, offset, size);
    uint16_t first = uint16_t(256 - size);
    for (uint16_t i = 0; i < size; ++i)
        writeByte(DOS_DATA_SEGMENT, uint16_t(offset + 2 + i), entry(page, uint8_t(first + i)));
}

void writeTerminatorTable() {
    constexpr uint8_t HEADER[8] = {0x01, 0x00, 0xFF, 0x00, 0x00, 0x20, 0x02, TERMINATOR_COUNT};
    writeWord(DOS_DATA_SEGMENT, TERMINATOR_TABLE, 8 + TERMINATOR_COUNT);
    std::memcpy(hostAddress(DOS_DATA_SEGMENT, TERMINATOR_TABLE + 2), HEADER, 8);
    std::memcpy(hostAddress(DOS_DATA_SEGMENT, TERMINATOR_TABLE + 10), TERMINATORS,
                TERMINATOR_COUNT);
}

// cmp al,80h / jb done / push bx / mov bx,table-80h / cs: xlat / pop bx / done: retf
void writeCaseMapRoutine() {
    uint16_t base = uint16_t(UPPER_TABLE + 2 - 0x80);
    const uint8_t code[] = {0x3C, 0x80, 0x72, 0x07, 0x53, 0xBB, uint8_t(base), uint8_t(base >> 8),
                            0x2E, 0xD7, 0x5B, 0xCB};
    std::memcpy(hostAddress(DOS_DATA_SEGMENT, CASE_MAP_ROUTINE), code, sizeof code);
}

}  // namespace

int encodeCharacter(const CodePageCharacters& page, uint32_t codePoint) {
    if (codePoint < 0x80) return int(codePoint);
    for (int i = 0; i < 128; ++i)
        if (page.upperHalf[i] == codePoint) return 0x80 + i;
    return -1;
}

const CodePageCharacters* findCodePage(uint16_t number) {
    if (number == 437) return &CODE_PAGE_437;
    if (number == 850) return &CODE_PAGE_850;
    return nullptr;
}

void installCodePageTables(const CodePageCharacters& page) {
    activePage = &page;
    writeTable(UPPER_TABLE, 128, upperOf, page);
    writeTable(LOWER_TABLE, 256, lowerOf, page);
    writeTable(FILE_NAME_UPPER_TABLE, 128, upperOf, page);
    writeTerminatorTable();
    writeTable(COLLATING_TABLE, 256, collatingOf, page);
    writeDword(DOS_DATA_SEGMENT, DBCS_TABLE, 0);   // no lead-byte ranges
    writeCaseMapRoutine();
}

bool codePageTable(uint8_t id, FarPointer& table) {
    static constexpr uint16_t OFFSETS[] = {UPPER_TABLE, LOWER_TABLE, FILE_NAME_UPPER_TABLE,
                                           TERMINATOR_TABLE, COLLATING_TABLE, DBCS_TABLE};
    if (id < 2 || id > 7) return false;
    table = {DOS_DATA_SEGMENT, OFFSETS[id - 2]};
    return true;
}

FarPointer caseMapRoutine() { return {DOS_DATA_SEGMENT, CASE_MAP_ROUTINE}; }

uint32_t codePageToUnicode(uint8_t ch) {
    return ch < 0x80 ? ch : activePage->upperHalf[ch - 0x80];
}

int unicodeToCodePage(uint32_t codePoint) { return encodeCharacter(*activePage, codePoint); }

uint32_t lowerCaseCodePoint(uint32_t codePoint) { return unicodeLower(codePoint); }

uint8_t upcase(uint8_t ch) {
    if (ch < 0x80) return asciiUpper(ch);
    return readByte(DOS_DATA_SEGMENT, uint16_t(UPPER_TABLE + 2 + ch - 0x80));
}

uint8_t upcaseFileNameChar(uint8_t ch) {
    if (ch < 0x80) return asciiUpper(ch);
    return readByte(DOS_DATA_SEGMENT, uint16_t(FILE_NAME_UPPER_TABLE + 2 + ch - 0x80));
}

}  // namespace kernel

// Country data and code pages: the case tables of 437 and 850, the tables as programs find
// them in DOS memory, each country's conventions, switching the code page, and the Unicode
// mapping the console uses.
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/country/country.h"
#include "kernel/dos_errors.h"
#include "kernel/memory/address_space.h"

using namespace kernel;

namespace {

class CountryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(initialiseCountry(1, 437)); }

    static uint8_t tableEntry(uint8_t id, uint8_t ch) {
        FarPointer table;
        EXPECT_TRUE(getCountryTable(id, table));
        uint16_t size = readWord(table.segment, table.offset);
        uint16_t index = size <= 128 ? uint16_t(ch - 0x80) : ch;
        return readByte(table.segment, uint16_t(table.offset + 2 + index));
    }
};

struct CaseCase {
    uint16_t codePage;
    uint8_t lower, upper;
};

// A capital the code page holds is used; a letter without one becomes its plain ASCII letter;
// non-letters and letters without case stay.
constexpr CaseCase UPPER_CASES[] = {
    {437, 0x82, 0x90},  // é É
    {437, 0x81, 0x9A},  // ü Ü
    {437, 0x84, 0x8E},  // ä Ä
    {437, 0x87, 0x80},  // ç Ç
    {437, 0x91, 0x92},  // æ Æ
    {437, 0xA4, 0xA5},  // ñ Ñ
    {437, 0x85, 'A'},   // à, no À in 437
    {437, 0xA0, 'A'},   // á
    {437, 0x98, 'Y'},   // ÿ
    {437, 0x90, 0x90},  // already capital
    {437, 0xE1, 0xE1},  // ß
    {437, 0xE5, 0xE5},  // σ: Greek is left alone
    {437, 0xB3, 0xB3},  // box drawing
    {850, 0xA0, 0xB5},  // á Á
    {850, 0x85, 0xB7},  // à À
    {850, 0x82, 0x90},  // é É
    {850, 0xC6, 0xC7},  // ã Ã
    {850, 0xD0, 0xD1},  // ð Ð
    {850, 0x9B, 0x9D},  // ø Ø
    {850, 0xE4, 0xE5},  // õ Õ
    {850, 0xEC, 0xED},  // ý Ý
    {850, 0xD5, 'I'},   // dotless i
    {850, 0x98, 'Y'},   // ÿ, no Ÿ in 850
    {850, 0xE1, 0xE1},  // ß
};

TEST_F(CountryTest, UpperCaseTablesOfBothCodePages) {
    for (const CaseCase& c : UPPER_CASES) {
        SCOPED_TRACE(testing::Message() << c.codePage << " " << std::hex << int(c.lower));
        ASSERT_EQ(setCodePage(c.codePage), DOS_OK);
        EXPECT_EQ(upcase(c.lower), c.upper);
        EXPECT_EQ(upcaseFileNameChar(c.lower), c.upper);
        EXPECT_EQ(tableEntry(2, c.lower), c.upper);
        EXPECT_EQ(tableEntry(4, c.lower), c.upper);
    }
    EXPECT_EQ(upcase('a'), 'A');
    EXPECT_EQ(upcase('{'), '{');
}

TEST_F(CountryTest, TheTablesProgramsReadHaveDosSizes) {
    struct Expected { uint8_t id; uint16_t size; };
    for (Expected e : {Expected{2, 128}, Expected{3, 256}, Expected{4, 128}, Expected{5, 22},
                       Expected{6, 256}, Expected{7, 0}}) {
        FarPointer table;
        ASSERT_TRUE(getCountryTable(e.id, table));
        EXPECT_EQ(readWord(table.segment, table.offset), e.size) << int(e.id);
    }
    FarPointer table;
    EXPECT_FALSE(getCountryTable(1, table));
    EXPECT_FALSE(getCountryTable(8, table));
}

TEST_F(CountryTest, LowerCaseAndCollatingTables) {
    EXPECT_EQ(tableEntry(3, 'A'), 'a');
    EXPECT_EQ(tableEntry(3, 0x90), 0x82);   // É é
    EXPECT_EQ(tableEntry(3, 0x8E), 0x84);   // Ä ä
    EXPECT_EQ(tableEntry(3, 0x82), 0x82);
    EXPECT_EQ(tableEntry(6, 'a'), 'A');     // letters sort without case and accents
    EXPECT_EQ(tableEntry(6, 0x82), 'E');
    EXPECT_EQ(tableEntry(6, 0x90), 'E');
    EXPECT_EQ(tableEntry(6, '1'), '1');
    EXPECT_EQ(tableEntry(6, 0xB3), 0xB3);
    ASSERT_EQ(setCodePage(850), DOS_OK);
    EXPECT_EQ(tableEntry(3, 0xB5), 0xA0);   // Á á
}

TEST_F(CountryTest, FileNameTerminatorTableLayout) {
    FarPointer table;
    ASSERT_TRUE(getCountryTable(5, table));
    const uint8_t* t = hostAddress(table);
    EXPECT_EQ(t[3], 0x00);   // lowest permitted character
    EXPECT_EQ(t[4], 0xFF);   // highest
    EXPECT_EQ(t[6], 0x00);   // excluded range
    EXPECT_EQ(t[7], 0x20);
    ASSERT_EQ(t[9], 14);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t + 10), 14), ".\"/\\[]:|<>+=;,");
}

struct CountryCase {
    uint16_t country;
    uint16_t dateFormat;
    const char* currency437;
    char thousands, decimal, dateSeparator, timeSeparator;
    uint8_t timeFormat;
};

constexpr CountryCase COUNTRY_CASES[] = {
    {1, 0, "$", ',', '.', '-', ':', 0},
    {44, 1, "\x9C", ',', '.', '/', ':', 1},
    {49, 1, "DM", '.', ',', '.', ':', 1},
    {33, 1, "F", ' ', ',', '/', ':', 1},
    {31, 1, "f", '.', ',', '-', ':', 1},
    {46, 2, "Kr", ' ', ',', '-', '.', 1},
    {81, 2, "\x9D", ',', '.', '-', ':', 1},
    {39, 1, "L.", '.', ',', '/', '.', 1},
    {34, 1, "Pts", '.', ',', '/', ':', 1},
    {41, 1, "Fr.", '\'', '.', '.', '.', 1},
    {45, 1, "kr", '.', ',', '-', '.', 1},
    {47, 1, "Kr", '.', ',', '.', '.', 1},
    {358, 1, "mk", ' ', ',', '.', '.', 1},
};

TEST_F(CountryTest, ExtendedCountryInformationOfEachCountry) {
    for (const CountryCase& c : COUNTRY_CASES) {
        SCOPED_TRACE(c.country);
        uint8_t buffer[64];
        std::memset(buffer, 0xEE, sizeof buffer);
        ASSERT_EQ(getExtendedCountryInfo(c.country, 437, buffer, 50), 41);
        EXPECT_EQ(buffer[41], 0xEE);   // nothing written past the information
        ExtendedCountryInfo info;
        std::memcpy(&info, buffer, sizeof info);
        EXPECT_EQ(info.infoId, 1);
        EXPECT_EQ(info.size, 38);
        EXPECT_EQ(info.country, c.country);
        EXPECT_EQ(info.codePage, 437);
        EXPECT_EQ(info.block.dateFormat, c.dateFormat);
        EXPECT_STREQ(info.block.currency, c.currency437);
        EXPECT_EQ(info.block.thousandsSeparator[0], c.thousands);
        EXPECT_EQ(info.block.decimalSeparator[0], c.decimal);
        EXPECT_EQ(info.block.dateSeparator[0], c.dateSeparator);
        EXPECT_EQ(info.block.timeSeparator[0], c.timeSeparator);
        EXPECT_EQ(info.block.timeFormat, c.timeFormat);
        EXPECT_EQ(info.block.thousandsSeparator[1], 0);
    }
}

TEST_F(CountryTest, CurrentCountryAndItsBlock) {
    ASSERT_TRUE(initialiseCountry(81, 850));
    EXPECT_EQ(currentCountry(), 81);
    uint8_t buffer[41];
    ASSERT_EQ(getExtendedCountryInfo(0xFFFF, 0xFFFF, buffer, sizeof buffer), 41);
    uint8_t block[34];
    getCountryBlock(block);
    EXPECT_EQ(std::memcmp(block, buffer + 7, 34), 0);
    EXPECT_EQ(static_cast<uint8_t>(buffer[7 + 2]), 0xBE);   // yen is BEh in 850
    EXPECT_EQ(getExtendedCountryInfo(1, 437, buffer, 4), 0);  // too small a buffer
    EXPECT_EQ(getExtendedCountryInfo(1, 437, buffer, 10), 10);  // a short one is filled
    EXPECT_TRUE(setCountry(49));
    EXPECT_EQ(currentCountry(), 49);
    EXPECT_FALSE(setCountry(999));
    EXPECT_EQ(currentCountry(), 49);
}

TEST_F(CountryTest, UnknownCountriesAndCodePagesChangeNothing) {
    uint8_t buffer[41];
    EXPECT_EQ(getExtendedCountryInfo(999, 437, buffer, sizeof buffer), 0);
    EXPECT_EQ(getExtendedCountryInfo(1, 866, buffer, sizeof buffer), 0);
    EXPECT_FALSE(initialiseCountry(999, 437));
    EXPECT_FALSE(initialiseCountry(1, 866));
    EXPECT_EQ(currentCountry(), 1);
    EXPECT_EQ(activeCodePage(), 437);
    EXPECT_EQ(setCodePage(866), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(activeCodePage(), 437);
    EXPECT_EQ(upcase(0xA0), 'A');
}

TEST_F(CountryTest, SwitchingTheCodePageKeepsTheSystemOne) {
    ASSERT_EQ(setCodePage(850), DOS_OK);
    EXPECT_EQ(activeCodePage(), 850);
    EXPECT_EQ(systemCodePage(), 437);
    EXPECT_EQ(codePageToUnicode(0xD5), 0x0131u);
    ASSERT_EQ(setCodePage(437), DOS_OK);
    EXPECT_EQ(codePageToUnicode(0xD5), 0x2552u);
}

TEST_F(CountryTest, UnicodeMappingRoundTripsEveryByte) {
    for (uint16_t page : {437, 850}) {
        ASSERT_EQ(setCodePage(page), DOS_OK);
        for (int ch = 0; ch < 256; ++ch)
            EXPECT_EQ(unicodeToCodePage(codePageToUnicode(uint8_t(ch))), ch) << page << " " << ch;
    }
    ASSERT_EQ(setCodePage(437), DOS_OK);
    EXPECT_EQ(codePageToUnicode(0xB3), 0x2502u);
    EXPECT_EQ(codePageToUnicode('A'), uint32_t('A'));
    EXPECT_EQ(unicodeToCodePage(0x00C0), -1);   // À is not in 437
    EXPECT_EQ(unicodeToCodePage(0x20AC), -1);
}

}  // namespace

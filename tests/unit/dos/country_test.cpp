// The country information: the record read from DOS, the case mappings with the 128-entry
// table rule, and reloading after the code page changed.
#include <gtest/gtest.h>

#include "dos/country_info.h"
#include "dos/dos_call.h"
#include "dos/far_memory.h"
#include "kernel/country/country.h"
#include "machine_fixture.h"

namespace {

using CountryTest = MachineTest;

TEST_F(CountryTest, TheRecordOfTheDefaultCountry) {
    const CountryInfo& info = countryInfo();
    EXPECT_TRUE(info.loaded);
    EXPECT_EQ(info.countryCode, 1);
    EXPECT_EQ(info.codePage, 437);
    EXPECT_EQ(info.dateFormat, 0);
    EXPECT_STREQ(info.dateSeparator, "-");
    EXPECT_STREQ(info.timeSeparator, ":");
    EXPECT_STREQ(info.decimalSeparator, ".");
    EXPECT_STREQ(info.thousandsSeparator, ",");
    EXPECT_STREQ(info.currencySymbol, "$");
    EXPECT_NE(info.upperCaseSize, 0);
    EXPECT_FALSE(isNull(info.upperCaseTable));
    EXPECT_FALSE(isNull(info.fileNameUpperCaseTable));
    EXPECT_GT(info.illegalCharacterCount, 0);
}

TEST_F(CountryTest, CaseMappings) {
    struct Case {
        uint8_t ch, upper;
    };
    // Code page 437: below 80h the ASCII rule, from 80h the table.
    const Case cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'{', '{'}, {'1', '1'},
                          {0x81, 0x9A}, {0x84, 0x8E}, {0x87, 0x80}, {0x9A, 0x9A}, {0xE1, 0xE1}};
    for (const Case& c : cases) {
        EXPECT_EQ(upcaseChar(c.ch), c.upper) << int(c.ch);
        EXPECT_EQ(upcaseFileNameChar(c.ch), c.upper) << int(c.ch);
    }
}

TEST_F(CountryTest, TablesOf128EntriesAreIndexedFrom80h) {
    const CountryInfo& info = countryInfo();
    ASSERT_LE(info.upperCaseSize, 128);
    // The pointer is ready for indexing by the character itself.
    EXPECT_EQ(kernel::readByte(info.upperCaseTable.segment, uint16_t(info.upperCaseTable.offset + 0x81)),
              0x9A);
}

TEST_F(CountryTest, IllegalFileNameCharacters) {
    for (char ch : {'"', '/', '[', ']', '|', '<', '>', '+', '=', ';', ','})
        EXPECT_TRUE(isIllegalFileNameListed(uint8_t(ch))) << ch;
    for (char ch : {'A', 'z', '0', '_', '-', '$'}) EXPECT_FALSE(isIllegalFileNameListed(uint8_t(ch))) << ch;
}

TEST_F(CountryTest, ReloadsAfterTheCachedPointerWasCleared) {
    EXPECT_EQ(refreshCountryInfo().codePage, 437);
    ASSERT_EQ(dosSetCodePage(850), 0);
    EXPECT_EQ(refreshCountryInfo().codePage, 437);   // still cached
    forgetCountryInfo();
    EXPECT_EQ(refreshCountryInfo().codePage, 850);
    EXPECT_EQ(refreshCountryInfo().codePage, 850);
    EXPECT_EQ(upcaseChar(0x81), 0x9A);
}

}  // namespace

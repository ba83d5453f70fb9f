// Date and time: the number-list reader, the date and time parsers in each date order, and
// the country's date and time texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "catalogue_machine.h"
#include "dos/country_info.h"
#include "dos/heap.h"
#include "kernel/clock/clock.h"
#include "kernel/country/country.h"
#include "kernel/machine.h"
#include "text/date_time.h"

namespace {

// 2003-12-31 13:05:09, a Wednesday, as seconds since 1970 (local time, no zone).
constexpr int64_t FROZEN_NOW = 1072875909;

void useCountry(uint16_t country) {
    ASSERT_TRUE(kernel::initialiseCountry(country, 437));
    forgetCountryInfo();
}

class DateTime : public CatalogueMachine {
protected:
    void SetUp() override {
        CatalogueMachine::SetUp();
        kernel::initialiseClock(true, FROZEN_NOW, true);
        useCountry(1);
    }
};

std::string taken(char* text) {
    std::string result = text != nullptr ? text : "(null)";
    heapFree(text);
    return result;
}

// --- parseNumberList -----------------------------------------------------------------------

struct NumberListCase {
    const char* text;
    int maxCount;
    bool readable;
    int count;
    int values[4];
    const char* rest;
};

TEST_F(DateTime, NumberListReadsNumbersAndSeparators) {
    const NumberListCase cases[] = {
        {"12/31/2003", 3, true, 3, {12, 31, 2003}, ""},
        {"12-31-2003", 3, true, 3, {12, 31, 2003}, ""},
        {"12.31.2003", 3, true, 3, {12, 31, 2003}, ""},
        {"  5  ", 3, true, 1, {5}, ""},
        {"99999", 3, true, 1, {99999}, ""},       // five digits still read
        {"123456", 3, false, 0, {}, nullptr},     // a sixth digit spoils the entry
        {"1:2:3:4:5", 4, true, 4, {1, 2, 3, 4}, ":5"},   // stops at the surplus separator
        {"1-2-3-4", 3, true, 3, {1, 2, 3}, "-4"},
        {"12:", 4, true, 1, {12}, ""},            // no digit after the separator
        {"12 30", 4, true, 1, {12}, "30"},        // a blank is no separator
        {"abc", 3, true, 0, {}, "abc"},
        {"1:00 p.m.", 4, true, 2, {1, 0}, "p.m."},
    };
    for (const NumberListCase& c : cases) {
        SCOPED_TRACE(c.text);
        int count = -1;
        int values[4] = {};
        const char* rest = parseNumberList(c.text, c.maxCount, &count, values);
        if (!c.readable) {
            EXPECT_EQ(rest, nullptr);
            continue;
        }
        ASSERT_NE(rest, nullptr);
        EXPECT_STREQ(rest, c.rest);
        ASSERT_EQ(count, c.count);
        for (int i = 0; i < count; ++i) EXPECT_EQ(values[i], c.values[i]) << i;
    }
}

TEST_F(DateTime, NumberListRefusesMissingArguments) {
    int count = 0, values[3];
    EXPECT_EQ(parseNumberList(nullptr, 3, &count, values), nullptr);
    EXPECT_EQ(parseNumberList("1", 0, &count, values), nullptr);
    EXPECT_EQ(parseNumberList("1", 3, nullptr, values), nullptr);
    EXPECT_EQ(parseNumberList("1", 3, &count, nullptr), nullptr);
}

// --- parseDate -----------------------------------------------------------------------------

struct DateCase {
    uint16_t country;
    const char* text;
    uint16_t result;
    unsigned year, month, day;   // for a valid date
};

TEST_F(DateTime, DateParsesInTheCountrysOrder) {
    // Today is 2003-12-31.
    const DateCase cases[] = {
        {1, "2-29-2001", PARSE_OUT_OF_RANGE, 0, 0, 0},
        {1, "2-29-2000", PARSE_VALID, 2000, 2, 29},
        {1, "2-29-1900", PARSE_OUT_OF_RANGE, 0, 0, 0},   // 1900 is out of range anyway
        {1, "2-29-2096", PARSE_VALID, 2096, 2, 29},
        {1, "1-1-79", PARSE_VALID, 2079, 1, 1},
        {1, "1-1-80", PARSE_VALID, 1980, 1, 1},
        {1, "1-1-150", PARSE_VALID, 2050, 1, 1},
        {1, "1-1-1979", PARSE_OUT_OF_RANGE, 0, 0, 0},
        {1, "5", PARSE_VALID, 2003, 12, 5},               // only the day changes
        {1, "6/7", PARSE_VALID, 2003, 6, 7},
        {1, "12-31-2100", PARSE_OUT_OF_RANGE, 0, 0, 0},
        {1, "13-1-2003", PARSE_OUT_OF_RANGE, 0, 0, 0},
        {1, "4-31-2003", PARSE_OUT_OF_RANGE, 0, 0, 0},
        {1, "0-1-2003", PARSE_OUT_OF_RANGE, 0, 0, 0},
        {1, "1-0-2003", PARSE_OUT_OF_RANGE, 0, 0, 0},
        {1, "1-300-2003", PARSE_OUT_OF_RANGE, 0, 0, 0},   // tested as typed, not as a byte
        {1, "abc", PARSE_NOTHING, 0, 0, 0},
        {1, "", PARSE_NOTHING, 0, 0, 0},
        {1, "123456", PARSE_NOTHING, 0, 0, 0},
        {1, "1-2-3-4", PARSE_NOTHING, 0, 0, 0},
        {1, "1-2-2003 x", PARSE_NOTHING, 0, 0, 0},
        {49, "31.12.2003", PARSE_VALID, 2003, 12, 31},
        {49, "5.6", PARSE_VALID, 2003, 6, 5},
        {49, "12.31.2003", PARSE_OUT_OF_RANGE, 0, 0, 0},
        {81, "2003-12-31", PARSE_VALID, 2003, 12, 31},
        {81, "6-7", PARSE_VALID, 2003, 6, 7},
        {81, "9", PARSE_VALID, 2003, 12, 9},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in country " + std::to_string(c.country));
        useCountry(c.country);
        DosDate date{};
        date.year = 1;
        ASSERT_EQ(parseDate(c.text, &date), c.result);
        if (c.result != PARSE_VALID) {
            EXPECT_EQ(date.year, 1) << "the record is written only for a valid date";
            continue;
        }
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.day, c.day);
    }
}

// --- parseTime -----------------------------------------------------------------------------

struct TimeCase {
    const char* text;
    uint16_t result;
    unsigned hour, minute, second, hundredths;
};

TEST_F(DateTime, TimeParsesClockAndHalfDayMarks) {
    const TimeCase cases[] = {
        {"12", PARSE_ONE_NUMBER, 0, 0, 0, 0},
        {"12:00a", PARSE_UNREADABLE, 0, 0, 0, 0},   // a lone A is refused
        {"12:00p", PARSE_UNREADABLE, 0, 0, 0, 0},
        {"12:00am", PARSE_VALID, 0, 0, 0, 0},
        {"12:00 AM", PARSE_VALID, 0, 0, 0, 0},
        {"12:00pm", PARSE_VALID, 12, 0, 0, 0},
        {"1:00 p.m.", PARSE_VALID, 13, 0, 0, 0},
        {"1:00 P.M.", PARSE_VALID, 13, 0, 0, 0},
        {"11:59:59.99 pm", PARSE_VALID, 23, 59, 59, 99},
        {"12:30:15.5", PARSE_VALID, 12, 30, 15, 5},
        {"0:0", PARSE_VALID, 0, 0, 0, 0},
        {"23:59", PARSE_VALID, 23, 59, 0, 0},
        {"24:00", PARSE_OUT_OF_RANGE, 0, 0, 0, 0},
        {"12:60", PARSE_OUT_OF_RANGE, 0, 0, 0, 0},
        {"12:00:60", PARSE_OUT_OF_RANGE, 0, 0, 0, 0},
        {"12:00:00.100", PARSE_OUT_OF_RANGE, 0, 0, 0, 0},
        {"13:00 pm", PARSE_OUT_OF_RANGE, 0, 0, 0, 0},   // would be hour 25
        {"", PARSE_NOTHING, 0, 0, 0, 0},
        {"   ", PARSE_NOTHING, 0, 0, 0, 0},
        {"abc", PARSE_UNREADABLE, 0, 0, 0, 0},
        {"12:00 x", PARSE_UNREADABLE, 0, 0, 0, 0},
        {"123456:00", PARSE_UNREADABLE, 0, 0, 0, 0},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.text);
        DosTime time{};
        time.hour = 99;
        ASSERT_EQ(parseTime(c.text, &time), c.result);
        if (c.result != PARSE_VALID) {
            EXPECT_EQ(time.hour, 99) << "the record is written only for a valid time";
            continue;
        }
        EXPECT_EQ(time.hour, c.hour);
        EXPECT_EQ(time.minute, c.minute);
        EXPECT_EQ(time.second, c.second);
        EXPECT_EQ(time.hundredths, c.hundredths);
    }
}

// --- formatDate and formatTime -------------------------------------------------------------

struct FormatCase {
    uint16_t country;
    const char* date;          // formatDate(2003, 12, 31)
    const char* longTime;      // formatTime(0, 13, 5, 9, 0)
    const char* shortTime;     // formatTime(1, 13, 5, -1, 0)
    const char* fraction;      // formatTime(0, 0, 0, 7, 5)
};

TEST_F(DateTime, TextsFollowTheCountry) {
    const FormatCase cases[] = {
        {1, "12-31-2003", " 1:05:09 pm", " 1:05p", "12:00:07.50 am"},
        {49, "31.12.2003", "13:05:09", "13:05", " 0:00:07,50"},
        {44, "31/12/2003", "13:05:09", "13:05", " 0:00:07.50"},
        {81, "2003-12-31", "13:05:09", "13:05", " 0:00:07.50"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.country);
        useCountry(c.country);
        EXPECT_EQ(taken(formatDate(2003, 12, 31)), c.date);
        EXPECT_EQ(taken(formatTime(0, 13, 5, 9, 0)), c.longTime);
        EXPECT_EQ(taken(formatTime(1, 13, 5, -1, 0)), c.shortTime);
        EXPECT_EQ(taken(formatTime(0, 0, 0, 7, 5)), c.fraction);
    }
}

TEST_F(DateTime, TimeTextOmitsZeroHundredthsAndPadsOthers) {
    useCountry(49);
    EXPECT_EQ(taken(formatTime(0, 9, 7, 3, 0)), " 9:07:03");
    EXPECT_EQ(taken(formatTime(0, 9, 7, 3, 10)), " 9:07:03,10");
    EXPECT_EQ(taken(formatTime(0, 9, 7, 3, 99)), " 9:07:03,99");
    EXPECT_EQ(taken(formatDate(99, 1, 2)), "02.01.99");   // DIR's two-digit years
    useCountry(1);
    EXPECT_EQ(taken(formatTime(0, 0, 30, -1, 0)), "12:30 am");
    EXPECT_EQ(taken(formatTime(0, 12, 30, -1, 0)), "12:30 pm");
    EXPECT_EQ(taken(formatDate(2003, 1, 2)), "01-02-2003");
}

TEST_F(DateTime, CurrentTextsNameTheWeekday) {
    EXPECT_EQ(taken(currentDateText()), "Wed 12-31-2003");
    EXPECT_EQ(taken(currentTimeText()), " 1:05:09 pm");
}

TEST_F(DateTime, SettingTheClockMovesOnlyTheDosClock) {
    DosDate date{};
    ASSERT_EQ(parseDate("2-29-2000", &date), PARSE_VALID);
    EXPECT_EQ(setDosDate(date), 0);
    DosDate now{};
    getDosDate(now);
    EXPECT_EQ(now.year, 2000);
    EXPECT_EQ(now.month, 2);
    EXPECT_EQ(now.day, 29);
    EXPECT_EQ(now.weekday, 2);   // a Tuesday

    DosTime time{};
    ASSERT_EQ(parseTime("1:00 p.m.", &time), PARSE_VALID);
    EXPECT_EQ(setDosTime(time), 0);
    DosTime clock{};
    getDosTime(clock);
    EXPECT_EQ(clock.hour, 13);
    EXPECT_EQ(clock.minute, 0);

    DosDate bad{};
    bad.year = 2100;
    bad.month = 1;
    bad.day = 1;
    EXPECT_NE(setDosDate(bad), 0);
    DosTime badTime{};
    badTime.hour = 25;
    EXPECT_EQ(setDosTime(badTime), -1);
}

}  // namespace

// The DOS clock: date and time validation, setting shifts the DOS clock only, the frozen
// clock, weekdays, and the BIOS tick count.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "kernel/clock/clock.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/bios_data.h"

using namespace kernel;

namespace {

// 2024-03-15 12:00:00 as local seconds since 1970.
constexpr int64_t NOON = 1710504000;

// Starts the clock at the given local second and keeps it there, so the tests can compare exact
// fields.
void freezeAt(int64_t seconds) { initialiseClock(true, seconds, true); }

struct DateCase {
    uint16_t year;
    uint8_t month, day;
    bool valid;
};

// The range is 1980 to 2099, tested on both sides of each end. 2000 is a leap year because 400
// divides it; 29 February 2100 fails on the range as well as on the month length.
constexpr DateCase DATES[] = {
    {1980, 1, 1, true},    {1979, 12, 31, false}, {2099, 12, 31, true}, {2100, 1, 1, false},
    {2000, 2, 29, true},   {2024, 2, 29, true},   {2023, 2, 29, false}, {2100, 2, 29, false},
    {2023, 4, 30, true},   {2023, 4, 31, false},  {2023, 12, 31, true}, {2023, 13, 1, false},
    {2023, 0, 1, false},   {2023, 1, 0, false},   {2023, 1, 32, false},
};

TEST(ClockTest, DatesAreCheckedAgainstTheRangeAndRealMonthLengths) {
    for (const DateCase& c : DATES) {
        // The casts to int make the stream print numbers, as a uint8_t would come out as a
        // character.
        SCOPED_TRACE(testing::Message() << c.year << "-" << int(c.month) << "-" << int(c.day));
        // Set back for each case, because an accepted date from the one before has moved the
        // clock.
        freezeAt(NOON);
        EXPECT_EQ(setDate(c.year, c.month, c.day), c.valid);
        DosDateTime now = currentDateTime();
        if (c.valid) {
            EXPECT_EQ(now.year, c.year);
            EXPECT_EQ(now.month, c.month);
            EXPECT_EQ(now.day, c.day);
        } else {   // a refused date leaves the clock as it was
            EXPECT_EQ(now.year, 2024);
            EXPECT_EQ(now.month, 3);
            EXPECT_EQ(now.day, 15);
        }
        EXPECT_EQ(now.hour, 12);   // the time of day is kept either way
    }
}

struct TimeCase {
    uint8_t hour, minute, second, hundredths;
    bool valid;
};

// Each refused case breaks a single limit, so a missing check on one field cannot hide behind
// another.
constexpr TimeCase TIMES[] = {
    {0, 0, 0, 0, true},    {23, 59, 59, 99, true}, {24, 0, 0, 0, false},
    {0, 60, 0, 0, false},  {0, 0, 60, 0, false},   {0, 0, 0, 100, false},
};

TEST(ClockTest, TimesAreCheckedAndKeepTheDate) {
    for (const TimeCase& c : TIMES) {
        freezeAt(NOON);
        EXPECT_EQ(setTime(c.hour, c.minute, c.second, c.hundredths), c.valid);
        DosDateTime now = currentDateTime();
        // A refused time must leave all four fields at the 12:00:00.00 of the frozen clock, even
        // those that were valid on their own.
        EXPECT_EQ(now.hour, c.valid ? c.hour : 12);
        EXPECT_EQ(now.minute, c.valid ? c.minute : 0);
        EXPECT_EQ(now.second, c.valid ? c.second : 0);
        EXPECT_EQ(now.hundredths, c.valid ? c.hundredths : 0);
        EXPECT_EQ(now.day, 15);
    }
}

TEST(ClockTest, SettingMovesTheDosClockOnlyAndItKeepsRunning) {
    initialiseClock(false, 0, false);
    ASSERT_TRUE(setDate(1999, 12, 31));
    ASSERT_TRUE(setTime(23, 59, 59, 0));
    // One second is left before midnight, so 1100 ms carry the clock to about 00:00:00.10 and
    // through the change of day, month and year.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    DosDateTime now = currentDateTime();
    EXPECT_EQ(now.year, 2000);   // it ran on past midnight
    EXPECT_EQ(now.month, 1);
    EXPECT_EQ(now.day, 1);
    EXPECT_EQ(now.hour, 0);

    // Asked from the C library, past the DOS clock, which reads 2000 at this point.
    time_t host = time(nullptr);
    tm parts;
    localtime_r(&host, &parts);
    EXPECT_GE(parts.tm_year + 1900, 2024);   // the host clock was not touched
}

TEST(ClockTest, AStartingClockBeginsAtTheGivenMoment) {
    initialiseClock(true, NOON, false);
    DosDateTime now = currentDateTime();
    EXPECT_EQ(now.year, 2024);
    EXPECT_EQ(now.month, 3);
    EXPECT_EQ(now.day, 15);
    EXPECT_EQ(now.hour, 12);
    EXPECT_EQ(now.minute, 0);
    // This clock runs, so a second may pass between the start and the reading.
    EXPECT_LE(now.second, 1);
}

TEST(ClockTest, AFrozenClockStandsStillUntilSet) {
    // 3723 is 3600 + 2 * 60 + 3, one hour, two minutes and three seconds after noon.
    freezeAt(NOON + 3723);   // 13:02:03
    DosDateTime before = currentDateTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    DosDateTime after = currentDateTime();
    EXPECT_EQ(after.hour, 13);
    EXPECT_EQ(after.minute, 2);
    EXPECT_EQ(after.second, 3);
    // The 30 ms pause would move a running clock by about three hundredths.
    EXPECT_EQ(after.hundredths, before.hundredths);
    // Freezing stops the passing of time but not setting: the new time is taken and then stands
    // still as well.
    ASSERT_TRUE(setTime(8, 30, 0, 50));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    after = currentDateTime();
    EXPECT_EQ(after.hour, 8);
    EXPECT_EQ(after.minute, 30);
    EXPECT_EQ(after.hundredths, 50);
}

struct WeekdayCase {
    uint16_t year;
    uint8_t month, day, weekday;
};

// 0 is Sunday, as for 17 March 2024, and 1 is Monday, as for 1 January 2024. 29 February 2000
// checks a leap day in a century year.
constexpr WeekdayCase WEEKDAYS[] = {
    {1980, 1, 1, 2}, {2000, 2, 29, 2}, {2024, 1, 1, 1}, {2024, 3, 17, 0}, {2099, 12, 31, 4},
};

TEST(ClockTest, WeekdaysCountFromSunday) {
    for (const WeekdayCase& c : WEEKDAYS) {
        freezeAt(NOON);
        ASSERT_TRUE(setDate(c.year, c.month, c.day));
        EXPECT_EQ(currentDateTime().weekday, c.weekday) << c.year << "-" << int(c.month);
    }
}

TEST(ClockTest, TicksFollowTheTimeOfDayAndReachTheBiosDataArea) {
    freezeAt(NOON);
    uint32_t noonTicks = TICKS_PER_DAY / 2;
    uint32_t ticks = timerTicks();
    EXPECT_GE(ticks, noonTicks);
    // The BIOS timer ticks about 18.2 times a second, so 20 ticks leave roughly one second for the
    // calls above.
    EXPECT_LT(ticks, noonTicks + 20);
    // Even frozen, the count moves on, and the ticker (started before a program runs) writes it
    // without being asked.
    startClockTicker();
    // 400 ms are about seven ticks, enough for the stored count to pass the earlier reading.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    uint32_t stored = readDword(BIOS_DATA_SEGMENT, BIOS_TIMER_TICKS);
    EXPECT_GT(stored, ticks);
    EXPECT_LT(stored, noonTicks + 200);
    ASSERT_TRUE(setTime(0, 0, 1, 0));
    // One second past midnight is about 18 ticks. There is no pause before this reading, so the
    // new count must reach the BIOS data area promptly and not stay near noon.
    EXPECT_LT(readDword(BIOS_DATA_SEGMENT, BIOS_TIMER_TICKS), 40u);
}

TEST(ClockTest, TheStateCarriesOverToAnotherRun) {
    freezeAt(NOON);
    setVerifyFlag(true);
    ClockState saved = clockState();
    // Starting afresh clears the verify flag and leaves the frozen noon, so what is checked after
    // setClockState can only come from the saved state.
    initialiseClock(false, 0, false);
    EXPECT_FALSE(verifyFlag());
    setClockState(saved);
    EXPECT_TRUE(verifyFlag());
    DosDateTime now = currentDateTime();
    EXPECT_EQ(now.year, 2024);
    EXPECT_EQ(now.hour, 12);
}

TEST(ClockTest, MonthLengths) {
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(2023, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2100, 2), 28);
    EXPECT_EQ(daysInMonth(2023, 11), 30);
    // A month that does not exist has 0 days.
    EXPECT_EQ(daysInMonth(2023, 13), 0);
}

}  // namespace

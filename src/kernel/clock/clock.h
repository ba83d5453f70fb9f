// The DOS clock: the host clock plus an offset that setting the date or time changes; the
// host clock itself is never set. --clock starts it elsewhere, --freeze-clock stops it.
#pragma once

#include <cstdint>

namespace kernel {

struct DosDateTime {
    uint16_t year = 1980;
    uint8_t month = 1, day = 1, weekday = 0;   // weekday 0 = Sunday
    uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

DosDateTime currentDateTime();
// 2Bh: false (AL = FFh) when the date is not valid (years 1980-2099, real month lengths);
// the time of day is kept.
bool setDate(uint16_t year, uint8_t month, uint8_t day);
// 2Dh: false when the time is not valid; the date is kept.
bool setTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths);
// Ticks since midnight (18.2 per second), as 40h:6Ch holds them. A frozen clock's ticks
// still advance from the frozen time, so programs that wait for ticks do not hang.
uint32_t timerTicks();
// Copies the current ticks into the BIOS data area (a background ticker does it too, once
// started).
void updateBiosTicks();
// Starts the background ticker that keeps 40h:6Ch current, once; boot leaves it off, so native
// code that reads the field calls updateBiosTicks first. Needed before a program runs.
void startClockTicker();

// Days in a month of a year (leap years counted); 0 for a month outside 1-12.
uint8_t daysInMonth(uint16_t year, uint8_t month);

// 54h/2Eh
bool verifyFlag();
void setVerifyFlag(bool on);

// What the clock keeps globally, for carrying it across a secondary shell run elsewhere.
struct ClockState {
    int64_t offsetMicroseconds = 0;   // DOS time minus host local time
    int64_t frozenAt = 0;             // DOS time (local microseconds since 1970) when frozen
    bool frozen = false;
    bool verify = false;
};
ClockState clockState();
void setClockState(const ClockState& state);

// Boot: start at `start` seconds (local time, no zone) when `given`, frozen when `frozen`.
void initialiseClock(bool given, int64_t start, bool frozen);

}  // namespace kernel

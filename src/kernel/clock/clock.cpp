// The DOS clock over the host clock. DOS time is kept as local microseconds since 1970 (no
// zone): host local time plus an offset, or a fixed value while frozen. A small background
// ticker keeps the BIOS tick count at 40h:6Ch current for programs that poll it.
#include "kernel/clock/clock.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "base/background_thread.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/bios_data.h"

namespace kernel {

namespace {

constexpr int64_t MICROSECONDS_PER_DAY = 86400LL * 1000000;

std::atomic<int64_t> offset{0};
std::atomic<int64_t> frozenAt{0};
std::atomic<int64_t> frozenSince{0};   // monotonic microseconds when the clock was frozen
std::atomic<bool> frozen{false};
std::atomic<bool> verify{false};
std::atomic<uint32_t> lastTicks{0};
std::atomic<bool> tickerRunning{false};

// The zone offset is looked up once per host second: a program polling the time would
// otherwise spend most of each call in the zone rules. The coarse clock (a few milliseconds)
// is fine enough for a clock that counts hundredths and 55 ms ticks, and reading it costs a
// seventh of the precise one, which such a program pays at every call.
int64_t hostLocalMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    thread_local time_t offsetSecond = -1;
    thread_local long offset = 0;
    if (now.tv_sec != offsetSecond) {
        tm parts;
        localtime_r(&now.tv_sec, &parts);
        offsetSecond = now.tv_sec;
        offset = parts.tm_gmtoff;
    }
    return (int64_t(now.tv_sec) + offset) * 1000000 + now.tv_nsec / 1000;
}

int64_t monotonicMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int64_t dosNow() {
    return frozen ? frozenAt.load() : hostLocalMicroseconds() + offset.load();
}

int64_t floorDivide(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t floorModulo(int64_t a, int64_t b) { return a - floorDivide(a, b) * b; }

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar, and back.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    int64_t era = floorDivide(year, 400);
    unsigned yearOfEra = unsigned(year - era * 400);
    unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + int64_t(dayOfEra) - 719468;
}

void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    int64_t era = floorDivide(days, 146097);
    unsigned dayOfEra = unsigned(days - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = int64_t(yearOfEra) + era * 400 + (month <= 2);
}

// Moves the DOS clock to `target` without touching the host clock.
void moveClockTo(int64_t target) {
    if (frozen) {
        frozenAt = target;
        frozenSince = monotonicMicroseconds();
    } else {
        offset = target - hostLocalMicroseconds();
    }
    updateBiosTicks();
}

// Set once the ticker runs its own code: a fork (a secondary shell) must not come while the
// new thread is still being set up, which can hold the allocator's locks in the copy for good.
std::atomic<bool> tickerStarted{false};

void* runTicker(void*) {
    tickerStarted = true;
    for (;;) {
        updateBiosTicks();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Started on demand: a thread costs milliseconds at the start and end of a process, more
// than a whole run of the shell that starts no program. Without one (the host refused it) the
// BIOS count moves only when read through the services.
void startTicker() {
    if (tickerRunning.exchange(true)) return;
    tickerStarted = false;
    if (!startBackgroundThread(runTicker, nullptr)) tickerStarted = true;
}

// Before a fork: the ticker must be past its setting up (waiting for that at its start would
// cost a short program's run a scheduling delay).
void awaitTickerStart() {
    if (!tickerRunning) return;
    while (!tickerStarted) std::this_thread::yield();
}

// A forked copy of the machine has no ticker thread; it starts its own if the parent had one.
void restartTickerInChild() {
    if (!tickerRunning.exchange(false)) return;
    startTicker();
}

}  // namespace

uint8_t daysInMonth(uint16_t year, uint8_t month) {
    static constexpr uint8_t DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return uint8_t(DAYS[month - 1] + (month == 2 && leap));
}

DosDateTime currentDateTime() {
    int64_t now = dosNow();
    int64_t days = floorDivide(now, MICROSECONDS_PER_DAY);
    int64_t timeOfDay = now - days * MICROSECONDS_PER_DAY;
    // The date is worked out again only when the day changes.
    thread_local int64_t dateDays = INT64_MIN;
    thread_local DosDateTime date;
    if (days != dateDays) {
        int64_t year;
        unsigned month, day;
        civilFromDays(days, year, month, day);
        date.year = uint16_t(year);
        date.month = uint8_t(month);
        date.day = uint8_t(day);
        date.weekday = uint8_t(floorModulo(days + 4, 7));   // 1970-01-01: Thursday
        dateDays = days;
    }
    DosDateTime result = date;
    result.hour = uint8_t(timeOfDay / 3600000000LL);
    result.minute = uint8_t(timeOfDay / 60000000 % 60);
    result.second = uint8_t(timeOfDay / 1000000 % 60);
    result.hundredths = uint8_t(timeOfDay / 10000 % 100);
    return result;
}

bool setDate(uint16_t year, uint8_t month, uint8_t day) {
    if (year < 1980 || year > 2099 || day < 1 || day > daysInMonth(year, month)) return false;
    int64_t now = dosNow();
    int64_t timeOfDay = floorModulo(now, MICROSECONDS_PER_DAY);
    moveClockTo(daysFromCivil(year, month, day) * MICROSECONDS_PER_DAY + timeOfDay);
    return true;
}

bool setTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
    if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) return false;
    int64_t days = floorDivide(dosNow(), MICROSECONDS_PER_DAY);
    int64_t timeOfDay = ((int64_t(hour) * 60 + minute) * 60 + second) * 1000000 +
                        int64_t(hundredths) * 10000;
    moveClockTo(days * MICROSECONDS_PER_DAY + timeOfDay);
    return true;
}

uint32_t timerTicks() {
    int64_t now = dosNow();
    if (frozen) now += monotonicMicroseconds() - frozenSince.load();
    int64_t timeOfDay = floorModulo(now, MICROSECONDS_PER_DAY);
    return uint32_t(timeOfDay * TICKS_PER_DAY / MICROSECONDS_PER_DAY);
}

void updateBiosTicks() {
    uint32_t ticks = timerTicks();
    uint32_t previous = lastTicks.exchange(ticks);
    auto* field = reinterpret_cast<uint32_t*>(hostAddress(BIOS_DATA_SEGMENT, BIOS_TIMER_TICKS));
    std::atomic_ref<uint32_t>(*field).store(ticks, std::memory_order_relaxed);
    if (ticks < previous && previous - ticks > TICKS_PER_DAY / 2)
        writeByte(BIOS_DATA_SEGMENT, BIOS_TIMER_OVERFLOW, 1);
}

bool verifyFlag() { return verify; }
void setVerifyFlag(bool on) { verify = on; }

ClockState clockState() {
    return {offset.load(), frozenAt.load(), frozen.load(), verify.load()};
}

void setClockState(const ClockState& state) {
    offset = state.offsetMicroseconds;
    frozenAt = state.frozenAt;
    frozenSince = monotonicMicroseconds();
    frozen = state.frozen;
    verify = state.verify;
    updateBiosTicks();
}

void initialiseClock(bool given, int64_t start, bool freeze) {
    int64_t host = hostLocalMicroseconds();
    int64_t target = given ? start * 1000000 : host;
    offset = target - host;
    frozenAt = target;
    frozenSince = monotonicMicroseconds();
    frozen = freeze;
    verify = false;
    lastTicks = timerTicks();
    updateBiosTicks();
    static bool atForkRegistered = false;
    if (!atForkRegistered) {
        atForkRegistered = true;
        pthread_atfork(awaitTickerStart, nullptr, restartTickerInChild);
    }
}

void startClockTicker() { startTicker(); }

}  // namespace kernel

// The DOS clock as the shell sees it, and the date and time texts in the country's format.
#include "text/date_time.h"

#include <cstdio>
#include <cstring>

#include "dos/country_info.h"
#include "dos/heap.h"
#include "kernel/clock/clock.h"
#include "messages/messages.h"
#include "text/date_country.h"

// Reads and sets the kernel clock and turns dates and times into text in the country's format. The
// current-text functions take a clock reading, pass it to the formatters and report a null result
// as out of memory. Each formatter fetches the country settings first and compares them, along
// with its arguments, against a one-entry memo, so a changed setting forces a new text. Results
// are separate heap copies that the caller frees, which leaves the memo untouched.
DateTimeCountry dateTimeCountry() {
    const CountryInfo& info = refreshCountryInfo();
    DateTimeCountry country;
    country.dateFormat = info.dateFormat;
    std::memcpy(country.dateSeparator, info.dateSeparator, sizeof country.dateSeparator);
    std::memcpy(country.timeSeparator, info.timeSeparator, sizeof country.timeSeparator);
    std::memcpy(country.decimalSeparator, info.decimalSeparator,
                sizeof country.decimalSeparator);
    country.timeFormat = info.timeFormat;
    return country;
}

// All four fields come from one clock reading, so weekday and day agree even around midnight. A
// later getDosTime is a separate reading and may already belong to the next day.
void getDosDate(DosDate& date) {
    kernel::DosDateTime now = kernel::currentDateTime();
    date.day = now.day;
    date.month = now.month;
    date.year = now.year;
    date.weekday = now.weekday;
}

// Returns 0 when the kernel accepts the date and 0xFF when it refuses; setDosTime signals refusal
// with -1 instead.
uint16_t setDosDate(const DosDate& date) {
    return kernel::setDate(date.year, date.month, date.day) ? 0 : 0xFF;
}

void getDosTime(DosTime& time) {
    kernel::DosDateTime now = kernel::currentDateTime();
    time.hour = now.hour;
    time.minute = now.minute;
    time.second = now.second;
    time.hundredths = now.hundredths;
}

int16_t setDosTime(const DosTime& time) {
    return kernel::setTime(time.hour, time.minute, time.second, time.hundredths) ? 0 : -1;
}

namespace {

// The separators are compared as whole arrays, including bytes after the terminator. A difference
// there only costs a fresh formatting, never a wrong text.
bool sameCountry(const DateTimeCountry& a, const DateTimeCountry& b) {
    return a.dateFormat == b.dateFormat && a.timeFormat == b.timeFormat &&
           std::memcmp(a.dateSeparator, b.dateSeparator, sizeof a.dateSeparator) == 0 &&
           std::memcmp(a.timeSeparator, b.timeSeparator, sizeof a.timeSeparator) == 0 &&
           std::memcmp(a.decimalSeparator, b.decimalSeparator, sizeof a.decimalSeparator) == 0;
}

// The last date and time texts made, with what they were made from: a listing shows many
// entries of one date and time.
struct DateMemo {
    bool valid = false;
    unsigned year = 0, month = 0, day = 0;
    DateTimeCountry country;
    char text[32] = {};
};
struct TimeMemo {
    // Needed because the zeroed fields alone would look like a request for midnight.
    bool valid = false;
    int shortForm = 0;
    unsigned hour = 0, minute = 0;
    int second = 0;
    unsigned hundredths = 0;
    DateTimeCountry country;
    char text[48] = {};
};
DateMemo dateMemo;
TimeMemo timeMemo;

}  // namespace

// The widths are minimums: 7 March 2024 in format 2 with "-" gives "2024-03-07", the year keeping
// its four digits.
char* formatDate(unsigned year, unsigned month, unsigned day) {
    DateTimeCountry country = dateTimeCountry();
    if (dateMemo.valid && dateMemo.year == year && dateMemo.month == month &&
        dateMemo.day == day && sameCountry(dateMemo.country, country))
        return heapDuplicate(dateMemo.text);
    const char* separator = country.dateSeparator;
    char text[32];
    switch (country.dateFormat) {
        case 1:
            std::snprintf(text, sizeof text, "%02u%s%02u%s%02u", day, separator, month, separator,
                          year);
            break;
        case 2:
            std::snprintf(text, sizeof text, "%02u%s%02u%s%02u", year, separator, month, separator,
                          day);
            break;
        default:   // unknown formats read as month-day-year
            std::snprintf(text, sizeof text, "%.2u%s%.2u%s%02u", month, separator, day, separator,
                          year);
            break;
    }
    dateMemo = DateMemo{true, year, month, day, country, {}};
    std::memcpy(dateMemo.text, text, sizeof text);
    return heapDuplicate(text);
}

char* formatTime(int shortForm, unsigned hour, unsigned minute, int second, unsigned hundredths) {
    DateTimeCountry country = dateTimeCountry();
    if (timeMemo.valid && timeMemo.shortForm == shortForm && timeMemo.hour == hour &&
        timeMemo.minute == minute && timeMemo.second == second &&
        timeMemo.hundredths == hundredths && sameCountry(timeMemo.country, country))
        return heapDuplicate(timeMemo.text);
    // The key is saved before the hour is converted below; otherwise 13:00 would be stored as hour
    // 1, and a later request for 01:00 could be given the afternoon text.
    TimeMemo made{true, shortForm, hour, minute, second, hundredths, country, {}};
    bool twelveHour = country.timeFormat == 0;
    bool pm = hour >= 12;
    // pm is settled before this changes the hour. Hour 0 becomes 12 am, 12 passes through 0 back
    // to 12 pm, and 13 becomes 1 pm.
    if (twelveHour) {
        if (pm) hour -= 12;
        if (hour == 0) hour = 12;
    }
    char text[48];
    int length = std::snprintf(text, sizeof text, "%2u%s%02u", hour, country.timeSeparator, minute);
    // A negative second leaves out both seconds and hundredths; hundredths of 0 are left out too.
    if (second >= 0) {
        length += std::snprintf(text + length, sizeof text - length, "%s%02u",
                                country.timeSeparator, static_cast<unsigned>(second));
        if (hundredths != 0) {
            length += std::snprintf(text + length, sizeof text - length, "%s%-2u",
                                    country.decimalSeparator, hundredths);
            // "%-2u" pads 5 to "5 "; the fraction reads as 50.
            for (int i = length - 1; i >= 0 && text[i] == ' '; --i) text[i] = '0';
        }
    }
    if (twelveHour) {
        char* suffix = fetchMessage(pm ? MSG_PM : MSG_AM);
        // Leaves before the memo is written, so the previous entry stays valid.
        if (suffix == nullptr) return nullptr;
        const char* mark = suffix;
        // The short form keeps just the first nonblank character of the message; the long form
        // appends it whole, leading blanks included.
        if (shortForm) {
            while (*mark == ' ') ++mark;
            if (*mark != '\0') text[length++] = *mark;
            text[length] = '\0';
        } else {
            std::snprintf(text + length, sizeof text - length, "%s", mark);
        }
        // mark points into suffix, so this must follow the copying.
        heapFree(suffix);
    }
    timeMemo = made;
    std::memcpy(timeMemo.text, text, sizeof text);
    return heapDuplicate(text);
}

// Failure of any step leaves text null and skips the later ones, so both frees are reached with
// whatever was obtained, possibly null.
char* currentDateText() {
    DosDate today;
    getDosDate(today);
    char* date = formatDate(today.year, today.month, today.day);
    char* weekday = date != nullptr ? fetchMessage(MSG_FIRST_WEEKDAY + today.weekday) : nullptr;
    char* text = nullptr;
    if (weekday != nullptr) {
        size_t nameLength = std::strlen(weekday), dateLength = std::strlen(date);
        // The two extra bytes are the space and the terminator: a 6-letter name and a 10-character
        // date take 18.
        text = static_cast<char*>(heapAllocate(nameLength + 1 + dateLength + 1));
        if (text != nullptr) {
            std::memcpy(text, weekday, nameLength);
            text[nameLength] = ' ';
            std::memcpy(text + nameLength + 1, date, dateLength + 1);
        }
    }
    heapFree(weekday);
    heapFree(date);
    if (text == nullptr) errorOutOfMemory();
    return text;
}

char* currentTimeText() {
    DosTime now;
    getDosTime(now);
    char* text = formatTime(0, now.hour, now.minute, now.second, now.hundredths);
    if (text == nullptr) errorOutOfMemory();
    return text;
}

// The DOS clock as the shell sees it, and the date and time texts in the country's format.
#include "text/date_time.h"

#include <cstdio>
#include <cstring>

#include "dos/country_info.h"
#include "dos/heap.h"
#include "kernel/clock/clock.h"
#include "messages/messages.h"
#include "text/date_country.h"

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

void getDosDate(DosDate& date) {
    kernel::DosDateTime now = kernel::currentDateTime();
    date.day = now.day;
    date.month = now.month;
    date.year = now.year;
    date.weekday = now.weekday;
}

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

char* formatDate(unsigned year, unsigned month, unsigned day) {
    DateTimeCountry country = dateTimeCountry();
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
    return heapDuplicate(text);
}

char* formatTime(int shortForm, unsigned hour, unsigned minute, int second, unsigned hundredths) {
    DateTimeCountry country = dateTimeCountry();
    bool twelveHour = country.timeFormat == 0;
    bool pm = hour >= 12;
    if (twelveHour) {
        if (pm) hour -= 12;
        if (hour == 0) hour = 12;
    }
    char text[48];
    int length = std::snprintf(text, sizeof text, "%2u%s%02u", hour, country.timeSeparator, minute);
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
        if (suffix == nullptr) return nullptr;
        const char* mark = suffix;
        if (shortForm) {
            while (*mark == ' ') ++mark;
            if (*mark != '\0') text[length++] = *mark;
            text[length] = '\0';
        } else {
            std::snprintf(text + length, sizeof text - length, "%s", mark);
        }
        heapFree(suffix);
    }
    return heapDuplicate(text);
}

char* currentDateText() {
    DosDate today;
    getDosDate(today);
    char* date = formatDate(today.year, today.month, today.day);
    char* weekday = date != nullptr ? fetchMessage(MSG_FIRST_WEEKDAY + today.weekday) : nullptr;
    char* text = nullptr;
    if (weekday != nullptr) {
        size_t nameLength = std::strlen(weekday), dateLength = std::strlen(date);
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

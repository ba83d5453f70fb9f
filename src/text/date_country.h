// The country fields the date and time texts and parsers use, fetched fresh for each use so
// that a change of country or code page shows at once.
#pragma once

#include <cstdint>

struct DateTimeCountry {
    uint16_t dateFormat = 0;          // 0 month-day-year, 1 day-month-year, 2 year-month-day
    char dateSeparator[3] = "-";
    char timeSeparator[3] = ":";
    char decimalSeparator[3] = ".";
    uint8_t timeFormat = 0;           // nonzero: 24-hour clock
};

DateTimeCountry dateTimeCountry();

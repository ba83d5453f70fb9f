// Reading a date or a time the user typed: numbers separated by any punctuation, put in the
// country's order and checked against the calendar and the clock.
#include <cctype>

#include "base/ascii.h"
#include "text/date_country.h"
#include "text/date_time.h"

namespace {

bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

const char* skipBlanks(const char* text) {
    while (isBlank(*text)) ++text;
    return text;
}

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

bool isAsciiPunctuation(char ch) {
    auto code = static_cast<unsigned char>(ch);
    return code < 0x80 && std::ispunct(code);
}

// Month lengths, row 1 for leap years; entry 0 is never read.
constexpr uint8_t MONTH_LENGTHS[2][13] = {
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Fields a number list fills, per date format and count of numbers.
enum class Field : uint8_t { Day, Month, Year };
struct DateOrder {
    Field one[1];
    Field two[2];
    Field three[3];
};
constexpr DateOrder DATE_ORDERS[3] = {
    {{Field::Day}, {Field::Month, Field::Day}, {Field::Month, Field::Day, Field::Year}},
    {{Field::Day}, {Field::Day, Field::Month}, {Field::Day, Field::Month, Field::Year}},
    {{Field::Day}, {Field::Month, Field::Day}, {Field::Year, Field::Month, Field::Day}},
};

const Field* fieldsFor(unsigned format, int count) {
    if (format > 2) return nullptr;
    const DateOrder& order = DATE_ORDERS[format];
    switch (count) {
        case 1: return order.one;
        case 2: return order.two;
        case 3: return order.three;
        default: return nullptr;
    }
}

}  // namespace

const char* parseNumberList(const char* text, int maxCount, int* countOut, int* values) {
    if (text == nullptr || countOut == nullptr || values == nullptr || maxCount <= 0)
        return nullptr;
    *countOut = 0;
    text = skipBlanks(text);
    while (isDigit(*text)) {
        int value = 0;
        while (isDigit(*text)) {
            if (value > 9999) return nullptr;   // a sixth digit spoils the whole entry
            value = value * 10 + (*text - '0');
            ++text;
        }
        values[(*countOut)++] = value;
        if (!isAsciiPunctuation(*text)) break;
        if (--maxCount == 0) break;             // stop at this separator
        ++text;
    }
    return skipBlanks(text);
}

uint16_t parseDate(const char* text, DosDate* dateOut) {
    int values[3] = {};
    int count = 0;
    const char* rest = parseNumberList(text, 3, &count, values);
    if (rest == nullptr || *rest != '\0' || count == 0) return PARSE_NOTHING;

    DosDate today;
    getDosDate(today);
    int day = today.day, month = today.month, year = today.year;
    if (const Field* fields = fieldsFor(dateTimeCountry().dateFormat, count)) {
        for (int i = 0; i < count; ++i) {
            switch (fields[i]) {
                case Field::Day: day = values[i]; break;
                case Field::Month: month = values[i]; break;
                case Field::Year: year = values[i]; break;
            }
        }
    }
    if (year < 80) year += 2000;
    else if (year < 200) year += 1900;

    if (month < 1 || month > 12 || day < 1 || year < 1980 || year > 2099 ||
        day > MONTH_LENGTHS[isLeapYear(year)][month])
        return PARSE_OUT_OF_RANGE;
    if (dateOut != nullptr) {
        dateOut->day = static_cast<uint8_t>(day);
        dateOut->month = static_cast<uint8_t>(month);
        dateOut->year = static_cast<uint16_t>(year);
        dateOut->weekday = today.weekday;
    }
    return PARSE_VALID;
}

uint16_t parseTime(const char* text, DosTime* timeOut) {
    int values[4] = {};
    int count = 0;
    const char* rest = parseNumberList(text, 4, &count, values);
    if (rest == nullptr) return PARSE_UNREADABLE;

    enum class Half : uint8_t { None, Morning, Afternoon } half = Half::None;
    char mark = asciiUpper(*rest);
    if (mark == 'A' || mark == 'P') {
        half = mark == 'A' ? Half::Morning : Half::Afternoon;
        if (asciiUpper(rest[1]) == 'M') rest += 2;
        else if (rest[1] == '.' && asciiUpper(rest[2]) == 'M' && rest[3] == '.') rest += 4;
    }
    rest = skipBlanks(rest);
    if (*rest != '\0') return PARSE_UNREADABLE;   // also a lone A or P
    if (count == 0) return PARSE_NOTHING;
    if (count == 1) return PARSE_ONE_NUMBER;

    int hour = values[0], minute = values[1], second = values[2], hundredths = values[3];
    bool valid = hour < 24 && minute < 60 && second < 60 && hundredths < 100;
    if (half == Half::Morning && hour == 12) hour = 0;
    else if (half == Half::Afternoon && hour != 12) hour += 12;
    if (!valid || hour >= 24) return PARSE_OUT_OF_RANGE;
    if (timeOut != nullptr) {
        timeOut->hour = static_cast<uint8_t>(hour);
        timeOut->minute = static_cast<uint8_t>(minute);
        timeOut->second = static_cast<uint8_t>(second);
        timeOut->hundredths = static_cast<uint8_t>(hundredths);
    }
    return PARSE_VALID;
}

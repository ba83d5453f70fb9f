// The DOS date and time: reading and setting the clock, the country's date and time texts, and
// reading a date or time the user typed.
#pragma once

#include <cstdint>

// DosDate (day, month, year, weekday 0 = Sunday) and DosTime (hour, minute, second,
// hundredths) are the records of INT 21h 2Ah-2Dh, shared with the system library.
#include "dos/dos_call.h"

// Parse results.
enum : uint16_t {
    PARSE_VALID = 0,
    PARSE_ONE_NUMBER = 1,      // time: only one number
    PARSE_NOTHING = 9,         // nothing to change (date: also unreadable text)
    PARSE_UNREADABLE = 10,     // time: text that cannot be read
    PARSE_OUT_OF_RANGE = 11,
};

void getDosDate(DosDate& date);
// Nonzero when DOS rejected the date.
uint16_t setDosDate(const DosDate& date);
void getDosTime(DosTime& time);
// -1 when DOS rejected the time, else 0.
int16_t setDosTime(const DosTime& time);

// New heap strings in the country's format, or null when memory runs out. formatTime leaves
// out seconds and hundredths for a negative second, and hundredths of 0.
char* formatDate(unsigned year, unsigned month, unsigned day);
char* formatTime(int shortForm, unsigned hour, unsigned minute, int second, unsigned hundredths);
// "Wed 12-31-2003" and the current time, or null after message 17.
char* currentDateText();
char* currentTimeText();

// Reads up to maxCount numbers separated by single punctuation characters. Returns the
// position after the numbers and the blanks behind them, or null (unreadable, a number of six
// digits or more).
const char* parseNumberList(const char* text, int maxCount, int* countOut, int* values);
// Parse results above; the record is written only for PARSE_VALID and when given.
uint16_t parseDate(const char* text, DosDate* dateOut);
uint16_t parseTime(const char* text, DosTime* timeOut);

// DATE and TIME: show the current value and ask for a new one until it is valid or left
// empty; /D and /T keep them from asking.
#include <cstring>

#include "dos/heap.h"
#include "dos/stream.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/break.h"
#include "shell/commands.h"
#include "shell/shell_state.h"
#include "text/date_country.h"
#include "text/date_time.h"

namespace {

constexpr int ANSWER_SIZE = 40;   // 39 characters and the NUL


constexpr OptionRow SUPPRESS_OPTIONS[] = {
    booleanOption('D', shell.switches.dateAskSuppressed),
    booleanOption('T', shell.switches.dateAskSuppressed),
};

// Reads the user's answer into buffer, without its line end. False on Ctrl-Break. The end of
// the input reads as an empty answer, which keeps the value.
bool readAnswer(char* buffer) {
    streamFlush(standardOutput);
    if (streamGetLine(buffer, ANSWER_SIZE, standardInput) == nullptr) buffer[0] = '\0';
    if (checkBreak(BREAK_COMMAND)) return false;
    buffer[std::strcspn(buffer, "\r\n")] = '\0';
    return true;
}

struct ClockCommand {
    char* (*currentText)();
    uint16_t currentMessage;
    void (*askQuestion)();
    // Parses and, when valid, sets; the parse result.
    uint16_t (*parseAndSet)(const char* text);
    void (*reportInvalid)();
};

void askDate() {
    DateTimeCountry country = dateTimeCountry();
    uint16_t format = country.dateFormat <= 2 ? country.dateFormat : 0;
    printMessage(MSG_ENTER_DATE_MDY + format, country.dateSeparator, country.dateSeparator);
}

void askTime() { printMessage(MSG_ENTER_TIME); }

uint16_t parseAndSetDate(const char* text) {
    DosDate date;
    uint16_t result = parseDate(text, &date);
    if (result == PARSE_VALID) {
        // Set twice in a row; a date DOS refuses is not reported.
        setDosDate(date);
        setDosDate(date);
    }
    return result;
}

uint16_t parseAndSetTime(const char* text) {
    DosTime time;
    uint16_t result = parseTime(text, &time);
    if (result == PARSE_VALID) setDosTime(time);
    return result;
}

// Unreadable text is PARSE_NOTHING for a date (the date is kept) but PARSE_UNREADABLE for a
// time (message 51 and the question again).
constexpr ClockCommand DATE_COMMAND = {currentDateText, MSG_CURRENT_DATE, askDate,
                                       parseAndSetDate, errorInvalidDate};
constexpr ClockCommand TIME_COMMAND = {currentTimeText, MSG_CURRENT_TIME, askTime,
                                       parseAndSetTime, errorInvalidTime};

uint16_t runClockCommand(const ClockCommand& command, char* arguments) {
    shell.switches.dateAskSuppressed = 0;
    dateTimeCountry();   // loads the country information
    char* text = arguments;
    int16_t status = skipLeadingOptions(&text, SUPPRESS_OPTIONS);
    if (status != OPTION_ACCEPTED) return static_cast<uint16_t>(status);

    char answer[ANSWER_SIZE];
    if (text == nullptr || *text == '\0') {
        char* current = command.currentText();
        if (current == nullptr) return 1;
        printMessage(command.currentMessage, current);
        heapFree(current);
        text = nullptr;
    }
    for (;;) {
        if (text == nullptr) {
            if (shell.switches.dateAskSuppressed) return 0;
            command.askQuestion();
            if (!readAnswer(answer)) return 1;
            text = answer;
        }
        uint16_t result = command.parseAndSet(text);
        if (result == PARSE_VALID || result == PARSE_NOTHING) return 0;
        command.reportInvalid();
        text = nullptr;
    }
}

}  // namespace

uint16_t commandDate(char* arguments) { return runClockCommand(DATE_COMMAND, arguments); }

uint16_t commandTime(char* arguments) { return runClockCommand(TIME_COMMAND, arguments); }


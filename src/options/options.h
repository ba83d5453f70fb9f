// The option scanner every command uses: finds words beginning with a slash, splits each into
// name, polarity and argument, applies it by the command's option table (or hands it to its
// handler) and removes what was taken.
#pragma once

#include <cstdint>
#include <span>

#include "text/splitters.h"

// Option statuses; every status other than ACCEPTED and KEEP ends a scan and is passed on.
constexpr int16_t OPTION_ACCEPTED = 0;
constexpr int16_t OPTION_FAILED = 1;       // a message has been printed
constexpr int16_t OPTION_NO_MEMORY = 4;    // message 17 has been printed
constexpr int16_t OPTION_STOP = 6;         // the handler ends the scan here
constexpr int16_t OPTION_KEEP = 8;         // the list scanner leaves the word among the arguments
constexpr int16_t OPTION_HELP_SHOWN = 13;  // the command's help text has been shown

// name: as typed, without slash, markers and argument; letter: the name upper-cased when it is
// one character long, else 0; polarity: +1, -1 or 0; argument: the text behind the first '='
// or ':' (possibly empty), or nullptr when there is none.
using OptionHandler = int16_t (*)(const char* name, char letter, int polarity,
                                  const char* argument);

// The help text of the command now running, shown for "/?" (0: none, "/?" is then an option
// like any other). The shell registers its source at start-up.
using HelpMessageSource = uint16_t (*)();
void setHelpMessageSource(HelpMessageSource source);

// An option table: one row per option, naming what it sets. Most commands give a table; a
// handler function remains for options whose rules a row cannot say (DIR, COPY, DEL, ...).
enum class OptionKind : uint8_t {
    Boolean,   // setBooleanOption on `value` (any nonzero value counts as set)
    Number,    // setNumberOption on `value`
    String,    // setStringOption on `text`
    Action,    // `action` decides
};
using OptionAction = int16_t (*)(const char* name, int polarity, const char* argument);
struct OptionRow {
    char letter;                    // the one-letter name, upper case
    OptionKind kind;
    uint16_t* value = nullptr;
    char** text = nullptr;
    OptionAction action = nullptr;
    const char* word = nullptr;     // a longer name the row takes in full (ASCII case ignored)
    bool anyLongerName = false;     // every longer name that begins with the letter matches too
};
using OptionTable = std::span<const OptionRow>;

constexpr OptionRow booleanOption(char letter, uint16_t& value) {
    return {letter, OptionKind::Boolean, &value};
}
constexpr OptionRow numberOption(char letter, uint16_t& value) {
    return {letter, OptionKind::Number, &value};
}
constexpr OptionRow stringOption(char letter, char*& text) {
    return {letter, OptionKind::String, nullptr, &text};
}
constexpr OptionRow actionOption(char letter, OptionAction action) {
    return {letter, OptionKind::Action, nullptr, nullptr, action};
}
// A Boolean option known only by its full name (/SWAP).
constexpr OptionRow booleanWordOption(const char* word, uint16_t& value) {
    return {0, OptionKind::Boolean, &value, nullptr, nullptr, word};
}

// The table's row for an option (name as typed; letter as the handler gets it) applied; an
// option without a row is reported as an invalid switch.
int16_t applyOptionTable(OptionTable table, const char* name, char letter, int polarity,
                         const char* argument);

// -1 when `word` does not begin with '/', else an option status (a lone "/" is accepted).
int16_t parseOptionWord(OptionHandler handler, const char* word);
int16_t parseOptionWord(OptionTable table, const char* word);

// The non-option words of `text` (nullptr counts as empty); handler may be nullptr. On return
// argumentCount holds the words left (KEEP words included) and optionCount the options taken.
// nullptr after a failure, whose message has been printed; the caller then ends with status 1.
ArgumentList scanCommandArguments(const char* text, OptionHandler handler, int& argumentCount,
                                  int& optionCount);
ArgumentList scanCommandArguments(const char* text, OptionTable table, int& argumentCount,
                                  int& optionCount);

// Consumes the options at the start of *textPosition (nullptr counts as empty) and leaves it at
// the first word not consumed: a non-option word, the option that failed, or the text's end.
// Returns the status of the last option handled (0 when none); out of memory gives 4 with
// *textPosition unchanged.
int16_t skipLeadingOptions(const char** textPosition, OptionHandler handler);
int16_t skipLeadingOptions(char** textPosition, OptionHandler handler);
int16_t skipLeadingOptions(const char** textPosition, OptionTable table);
int16_t skipLeadingOptions(char** textPosition, OptionTable table);

// The standard setters, called by handlers with what they received.
// Boolean: no argument allowed (message 3); -1 clears, +1 sets, 0 toggles.
int16_t setBooleanOption(const char* name, int polarity, const char* argument, uint16_t& flag);
int16_t setBooleanOption(const char* name, int polarity, const char* argument, bool& flag);
// Number: decimal digits only, modulo 65536 (messages 4 and 5); the value is unchanged on
// failure.
int16_t setNumberOption(const char* name, int polarity, const char* argument, uint16_t& value);
// String: a heap copy of the argument (an empty one too) replaces the old string (message 4
// without an argument; 17 and status 4 when the copy fails, the string is then nullptr).
int16_t setStringOption(const char* name, int polarity, const char* argument, char*& string);

// Preset options (DIRCMD, COPYCMD): scans the variable's value with `handler` and discards its
// non-option words. 0 on success; 1 after a failure (the message names the bad option).
int16_t applyPresetOptions(const char* variableName, OptionHandler handler);

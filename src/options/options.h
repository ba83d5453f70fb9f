// The option scanner every command uses: finds words beginning with a slash, splits each into
// name, polarity and argument, hands it to the command's handler and removes what was taken.
#pragma once

#include <cstdint>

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

// -1 when `word` does not begin with '/', else an option status (a lone "/" is accepted).
int16_t parseOptionWord(OptionHandler handler, const char* word);

// The non-option words of `text` (nullptr counts as empty); handler may be nullptr. On return
// argumentCount holds the words left (KEEP words included) and optionCount the options taken.
// nullptr after a failure, whose message has been printed; the caller then ends with status 1.
ArgumentList scanCommandArguments(const char* text, OptionHandler handler, int& argumentCount,
                                  int& optionCount);

// Consumes the options at the start of *textPosition (nullptr counts as empty) and leaves it at
// the first word not consumed: a non-option word, the option that failed, or the text's end.
// Returns the status of the last option handled (0 when none); out of memory gives 4 with
// *textPosition unchanged.
int16_t skipLeadingOptions(const char** textPosition, OptionHandler handler);
int16_t skipLeadingOptions(char** textPosition, OptionHandler handler);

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

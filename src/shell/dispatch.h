// Dispatch of one pipeline stage: installed command extensions, the internal command table,
// and external programs; also the table itself, whose order the ? listing shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "shell/commands.h"

constexpr uint16_t COMMAND_FLAG_RAW_TEXT = 1;     // the handler gets the text right after the name
constexpr uint16_t COMMAND_FLAG_PATH_SUFFIX = 2;  // the name may be followed by '\', '.' or ':'

struct CommandEntry {
    const char* name;        // upper case
    uint16_t flags;
    CommandHandler handler;
    uint16_t help;           // catalogue message of the help text
};

#define COUNT_COMMAND_ROW(...) +1
constexpr size_t COMMAND_COUNT = 0 FOR_EACH_COMMAND(COUNT_COMMAND_ROW, COUNT_COMMAND_ROW);
#undef COUNT_COMMAND_ROW
// The internal commands in their visible order (the ? listing), without an end row.
std::span<const CommandEntry> commandTable();
// The row of an upper-case name, or nullptr.
const CommandEntry* findCommand(const char* name);

// Runs one stage (redirections already removed) and returns the handler's status, 0 or 1
// otherwise. The line is copied first; the caller's text is not changed.
uint16_t dispatchCommand(const char* line);

// Longest stage dispatch accepts, after leading delimiters.
constexpr size_t STAGE_LIMIT = 255;

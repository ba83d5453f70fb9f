// What the file programs of Z: share: switches, questions answered by a key, the program's
// environment, directory entries found by pattern, path pieces, whole-file copies and the
// Ctrl-C check between steps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "programs/filter_io.h"

namespace kernel {

// Messages the programs share; each error starts with the program's name.
constexpr uint16_t MSG_PROGRAM_OVERWRITE_QUESTION = 440;   // "Overwrite %s (Yes/No/All)? "
constexpr uint16_t MSG_PROGRAM_ACCESS_DENIED = 441;
constexpr uint16_t MSG_PROGRAM_INVALID_SWITCH = 442;
constexpr uint16_t MSG_PROGRAM_TOO_MANY_PARAMETERS = 443;
constexpr uint16_t MSG_PROGRAM_PARAMETER_MISSING = 444;
constexpr uint16_t MSG_PROGRAM_INVALID_DRIVE = 445;
constexpr uint16_t MSG_PROGRAM_FILE_NOT_FOUND = 446;
constexpr uint16_t MSG_PROGRAM_PATH_NOT_FOUND = 447;
constexpr uint16_t MSG_PROGRAM_DISK_FULL = 448;
constexpr uint16_t MSG_PROGRAM_INVALID_PARAMETER = 449;
// "PROGRAM: message - detail" on standard error.
void reportError(std::string_view program, uint16_t id, std::string_view detail = {});
// The message that fits a DOS error of an operation on `name`.
void reportDosError(std::string_view program, uint16_t error, std::string_view name);

// Creates a directory and the ones above it that are missing; DOS_OK when it exists after.
uint16_t makeDirectories(const std::string& path);

// A word that is a switch: unquoted and starting with '/'.
bool isSwitch(const FilterWord& word);
// The switch's letters after the '/', upper-cased ("/-y" gives "-Y").
std::string switchName(const FilterWord& word);

// Waits for one of `keys` (upper case; letters match either case) on standard input and
// echoes it with a line end. Other keys are ignored. The key's position, KEY_ENDED at the end
// of the input, KEY_BREAK for Ctrl-C (echoed as ^C).
constexpr int KEY_ENDED = -1;
constexpr int KEY_BREAK = -2;
int askKey(std::string_view keys);
// Standard input is the console device (keys come from the keyboard).
bool standardInputIsConsole();
// One byte (key) of standard input; false at its end.
bool readInputByte(uint8_t& ch);
// Reads a line typed on standard input (without its line end); false at the end of input.
bool readAnswerLine(std::string& line);

// A variable of the running program's environment; false when it is not there.
bool environmentValue(std::string_view name, std::string& value);
// Whether overwrites are asked about: COPYCMD's /Y or /-Y, then the command line's (`given`
// 1 for /Y, -1 for /-Y, 0 for neither). Asked unless some /Y says otherwise.
bool askBeforeOverwrite(int given);

// One entry found by pattern.
struct FoundEntry {
    std::string name;          // "NAME.EXT"
    uint8_t attributes = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;
    bool directory() const { return attributes & 0x10; }
};
constexpr uint8_t FIND_ALL = 0x16;   // hidden, system and directories too
// The entries matching `pattern` with the search attributes given ("." and ".." left out).
// DOS_OK (perhaps none found) or the error of the search other than "no more files".
uint16_t findEntries(const std::string& pattern, uint8_t attributes,
                     std::vector<FoundEntry>& found);

// "DIR" + "NAME" -> "DIR\NAME" (no second '\' after a root or a bare drive "C:").
std::string joinPath(std::string_view directory, std::string_view name);
// Splits at the last '\', '/' or drive colon: the directory part ("" when none, "C:" or
// "C:\" kept as given) and the name.
void splitPath(std::string_view path, std::string& directory, std::string& name);
bool hasWildcard(std::string_view text);
// The canonical full name ("C:\DIR\NAME"); empty when the path is ill-formed.
std::string fullName(const std::string& path);
// An existing directory (a drive's root counts).
bool isDirectory(const std::string& path);
// An existing file or directory.
bool exists(const std::string& path);
// Applies the name pattern of a target ("*.BAK", "NEW?.*") to a source name.
std::string applyNamePattern(std::string_view pattern, std::string_view name);

// Copies the file `from` to `to` (replaced when there), with its time; the target gets the
// source's attributes (read-only, hidden, system) and the archive bit. A target left
// incomplete is deleted; a target that is the source itself (by another name) is refused
// with ERROR_ACCESS_DENIED. The DOS error; ERROR_HANDLE_DISK_FULL when a write fell short.
// `wroteTarget` says the failure came from the target side.
uint16_t copyWholeFile(const std::string& from, const std::string& to, bool& wroteTarget);

// Ctrl-C typed (or a host interrupt): takes it, echoes ^C and says so, so that the program
// can end with its own exit code. True as well once the program has been ended meanwhile
// (Abort at a critical error): nothing more may be done then.
bool breakRequested();

// A date typed in the country's order (month-day-year and so on; '-', '/' or '.' between,
// two-digit years 80-99 in the 1900s) as a DOS packed date; false when it is no date.
bool parseDosDate(std::string_view text, uint16_t& date);

// Decimal with the country's thousands separator: 1234567 -> "1,234,567".
std::string groupedNumber(uint64_t value);
// Right-aligned in `width` columns.
std::string padLeft(std::string_view text, size_t width);

}  // namespace kernel

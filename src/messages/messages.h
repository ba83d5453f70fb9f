// The shell's messages: fetching numbered texts from the catalogue, printing them on standard
// output or as errors on standard error, one reporter per error message, and keyed questions.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "messages/message_ids.h"

struct Stream;

// The messages by name (MSG_...) and MESSAGE_COUNT, generated from catalogue.txt's name column.
// Sunday's name comes first; the other weekdays follow it in order.
constexpr uint16_t MSG_FIRST_WEEKDAY = MSG_SUNDAY;

// A heap copy (heapFree it) of message `id`, NUL-terminated. When the catalogue cannot be had,
// or the id is out of range or has no text, a placeholder "String #N\n" comes back; when the
// heap is short the request becomes one for message 17, and when even that fails "Out of
// memory!" is written to standard output and nullptr is returned.
char* fetchMessage(uint16_t id);

// Formats message `id` onto `stream`; prints nothing when the message cannot be fetched.
void printMessageTo(Stream* stream, uint16_t id, va_list arguments);
void printMessage(uint16_t id, ...);     // standard output
// A help text on standard output as it stands: help is text, not a format, so its % signs
// (FOR's %%variable) come out as written.
void printHelpText(uint16_t id);
void printError(uint16_t id, ...);       // standard error; the reporters below use it

// Error reporters: one per error message (reporters.cpp names each one's MSG_), each printing
// it on standard error.
void errorInvalidSwitch(const char* option);              // the switch without its slash
void errorIllFormedOption(const char* word);
void errorOptionTakesNoArgument(const char* name);
void errorOptionNeedsArgument(const char* name);
void errorInvalidNumber(const char* name);
void errorTemporaryFile();
void errorTooManyParameters(const char* argument);
void errorInvalidParameter(const char* argument);
void errorFileNotFound();
void errorNamedFileNotFound(const char* name);
void errorRequiredParameterMissing();
void errorInvalidDrive(uint8_t drive);                    // 0 = A
void errorBadCommand(const char* name);
void errorOutOfMemory();
void errorDosMemory();
void errorBatchLineTooLong(int32_t line, const char* batchFile);
void errorBatchFileNotFound(const char* batchFile);
void errorLabelNotFound(const char* batchFile, const char* label);
void errorOperationFailed(const char* operation, const char* path);
void errorEnvironmentFull(const char* name);
void errorNoEnvironment();
void errorSyntax(const char* text);                       // null or empty: without the text
void errorFileNameTooLong(const char* name);
void errorCopyToItself(const char* name);
void errorAliasExpansionTooLong();
void errorLineTooLong();
void errorInvalidHistorySize(const char* size);
void errorMemoryChainCorrupt();
void errorUndefined(int16_t number);
void errorOnOrOffRequired();
void errorBadVariable();
void errorForInMissing();
void errorParenthesisMissing();
void errorForDoMissing();
void errorForCommandMissing();
void errorRedirectInput(const char* name);
void errorRedirectOutput(const char* name);
void errorInvalidDate();
void errorInvalidTime();
void errorGotoLabelMissing();
void errorInvalidDevice(const char* device);
void errorTerminalChange(const char* device);
void errorSwitchLNotImplemented();
void errorSwitchUNotImplemented();
void errorOpenFile(const char* name);
void errorReadFile(const char* name);
void errorWriteFile(const char* name);
void errorPlusLeads();
void errorPlusTrails();
void errorNothingToDo();
void errorCopyFailed();
void errorIfExistMissingName();
void errorIfErrorlevelMissingNumber();
void errorIfMissingCommand();
void errorCorruptCommandLine();
void errorQuotedCommandOption();
void errorShellPathNotQualified(const char* assumed);
// 0 = the current drive, 1..32 = drive number from 1, larger = a letter in either case.
void errorDriveNotResponding(uint16_t drive);
void errorSwapFarMemory();
void errorAliasSpaceFull();
void errorInvalidAliasName(const char* name);
void errorResidentModule();
void errorContextOutOfMemory();
void errorContextTooLarge(uint32_t total, uint16_t newSize);
void errorContextStatus();
void errorContextLost();
void errorCodePageQuery();
void errorCodePageChange();
void errorCopyDestinationPlus();
void errorDiskFull(const char* name, uint32_t bytesRequired);
void errorShellIsDevice(const char* path);
void errorInvalidShellFile(const char* path);

// Keyed questions (messages 109..113 carry their key table in front of the text).
enum class PromptAnswer : uint8_t {
    None = 0,    // the question could not be fetched; nothing was asked
    Yes = 1,
    No = 2,
    All = 3,     // yes to this and all that follow (111: end all batch files)
    Quit = 4,    // stop the whole operation
};

// Asks prompt message `id` (formatted with the arguments on standard output) and returns the
// answer; a key outside its table beeps and is read again. None when it cannot be fetched.
PromptAnswer askUser(uint16_t id, ...);
// The fetched copy (heapFree it) with *question pointing at its text, or nullptr.
char* splitPromptMessage(uint16_t id, const char** question);
// The answer of the key table of `prompt` for the low 8 bits of `key`; None when absent.
PromptAnswer lookupAnswer(const char* prompt, uint16_t key);

// One key without echo: 1..255, or 256 + scan code for an extended key. Ctrl-C sets
// breakCount to 1.
uint16_t readKey();
// readKey, echoed on `out` (the character or a blank, then a backspace); 3 when a Ctrl-Break
// is pending.
uint16_t readPromptKey(Stream* out);
// 900 Hz for 400 ms, then 100 ms of silence.
void soundBeep();

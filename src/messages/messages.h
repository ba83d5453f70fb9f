// The shell's messages: fetching numbered texts from the catalogue, printing them on standard
// output or as errors on standard error, one reporter per error message, and keyed questions.
#pragma once

#include <cstdarg>
#include <cstdint>

struct Stream;

// Numbers of the messages that commands print with printMessage (the rest are cited by number
// at the caller with a comment).
constexpr uint16_t MSG_ALL_FILES_DELETED = 109;   // question: "All files in '%s' will be deleted!"
constexpr uint16_t MSG_TRACE_QUESTION = 110;      // question: " [Yes=ENTER, No=ESC] ? "
constexpr uint16_t MSG_TERMINATE_BATCH = 111;     // question: "Control-Break pressed. ..."
constexpr uint16_t MSG_OVERWRITE = 112;           // question: "Overwrite '%s' ..."
constexpr uint16_t MSG_DELETE = 113;              // question: "Delete '%s' ..."
constexpr uint16_t MSG_ITEMS_DISPLAYED = 74;
constexpr uint16_t MSG_PRESS_ANY_KEY = 92;        // "Press any key to continue . . ."
constexpr uint16_t MSG_DOSKEY_ENABLED = 94;
constexpr uint16_t MSG_ECHO_STATE = 95;           // "ECHO is %s\n"
constexpr uint16_t MSG_VERIFY_STATE = 96;         // "VERIFY is %s\n"
constexpr uint16_t MSG_BREAK_STATE = 99;          // "BREAK is %s\n"
constexpr uint16_t MSG_CURRENT_DATE = 100;
constexpr uint16_t MSG_ENTER_DATE_MDY = 101;
constexpr uint16_t MSG_ENTER_DATE_DMY = 102;
constexpr uint16_t MSG_ENTER_DATE_YMD = 103;
constexpr uint16_t MSG_CURRENT_TIME = 104;
constexpr uint16_t MSG_PM = 105;
constexpr uint16_t MSG_AM = 106;
constexpr uint16_t MSG_ENTER_TIME = 107;
constexpr uint16_t MSG_COPY_LINE = 108;           // "%s %s %s\n": source, arrow, destination
constexpr uint16_t MSG_UNKNOWN = 114;             // "<<unkown>>"
constexpr uint16_t MSG_DIRECTORY_STACK_EMPTY = 115;
constexpr uint16_t MSG_NO_SEARCH_PATH = 135;
constexpr uint16_t MSG_FIRST_WEEKDAY = 136;       // 136..142, Sunday first
constexpr uint16_t MSG_NO_FILE_REMOVED = 143;
constexpr uint16_t MSG_ONE_FILE_REMOVED = 144;
constexpr uint16_t MSG_FILES_REMOVED = 145;
constexpr uint16_t MSG_INTERNAL_COMMANDS = 146;
constexpr uint16_t MSG_FEATURES = 147;
constexpr uint16_t MSG_BYPASSING = 163;
constexpr uint16_t MSG_DOS_VERSION = 164;
constexpr uint16_t MSG_NO_WARRANTY = 167;         // VER /W
constexpr uint16_t MSG_REDISTRIBUTION = 168;      // VER /D
constexpr uint16_t MSG_CONTRIBUTORS = 169;        // VER /C
constexpr uint16_t MSG_CODE_PAGE = 183;
constexpr uint16_t MSG_FIRST_HELP = 184;          // help screens 184..229
constexpr uint16_t MSG_SHELL_HELP = 192;          // the shell's own command line
constexpr uint16_t MSG_LAST_HELP = 229;
constexpr uint16_t MSG_DELETING_FILE = 231;
constexpr uint16_t MSG_COPIED_UNKNOWN_TOTAL = 233;
constexpr uint16_t MSG_COPIED_OF_TOTAL = 234;
constexpr uint16_t MESSAGE_COUNT = 450;

// A heap copy (heapFree it) of message `id`, NUL-terminated. When the catalogue cannot be had,
// or the id is out of range or has no text, a placeholder "String #N\n" comes back; when the
// heap is short the request becomes one for message 17, and when even that fails "Out of
// memory!" is written to standard output and nullptr is returned.
char* fetchMessage(uint16_t id);

// Formats message `id` onto `stream`; prints nothing when the message cannot be fetched.
void printMessageTo(Stream* stream, uint16_t id, va_list arguments);
void printMessage(uint16_t id, ...);     // standard output
void printError(uint16_t id, ...);       // standard error; the reporters below use it

// Error reporters: one per error message, each printing it on standard error.
void errorInvalidSwitch(const char* option);              // 1, the switch without its slash
void errorIllFormedOption(const char* word);              // 2
void errorOptionTakesNoArgument(const char* name);        // 3
void errorOptionNeedsArgument(const char* name);          // 4
void errorInvalidNumber(const char* name);                // 5
void errorTemporaryFile();                                // 7
void errorTooManyParameters(const char* argument);        // 8
void errorInvalidParameter(const char* argument);         // 10
void errorFileNotFound();                                 // 12
void errorNamedFileNotFound(const char* name);            // 13
void errorRequiredParameterMissing();                     // 14
void errorInvalidDrive(uint8_t drive);                    // 15, 0 = A
void errorBadCommand(const char* name);                   // 16
void errorOutOfMemory();                                  // 17
void errorDosMemory();                                    // 18
void errorBatchLineTooLong(int32_t line, const char* batchFile);        // 20
void errorBatchFileNotFound(const char* batchFile);                     // 21
void errorLabelNotFound(const char* batchFile, const char* label);      // 22
void errorOperationFailed(const char* operation, const char* path);     // 23
void errorEnvironmentFull(const char* name);              // 24
void errorNoEnvironment();                                // 26
void errorSyntax(const char* text);                       // 30, or 31 when text is null/empty
void errorFileNameTooLong(const char* name);              // 32
void errorCopyToItself(const char* name);                 // 33
void errorAliasExpansionTooLong();                        // 34
void errorLineTooLong();                                  // 35
void errorInvalidHistorySize(const char* size);           // 36
void errorMemoryChainCorrupt();                           // 38
void errorUndefined(int16_t number);                      // 39
void errorOnOrOffRequired();                              // 41
void errorBadVariable();                                  // 42
void errorForInMissing();                                 // 43
void errorParenthesisMissing();                           // 44
void errorForDoMissing();                                 // 45
void errorForCommandMissing();                            // 46
void errorRedirectInput(const char* name);                // 47
void errorRedirectOutput(const char* name);               // 48
void errorInvalidDate();                                  // 50
void errorInvalidTime();                                  // 51
void errorGotoLabelMissing();                             // 52
void errorInvalidDevice(const char* device);              // 54
void errorTerminalChange(const char* device);             // 55
void errorSwitchLNotImplemented();                        // 56
void errorSwitchUNotImplemented();                        // 57
void errorOpenFile(const char* name);                     // 60
void errorReadFile(const char* name);                     // 61
void errorWriteFile(const char* name);                    // 62
void errorPlusLeads();                                    // 63
void errorPlusTrails();                                   // 64
void errorNothingToDo();                                  // 65
void errorCopyFailed();                                   // 66
void errorIfExistMissingName();                           // 67
void errorIfErrorlevelMissingNumber();                    // 68
void errorIfMissingCommand();                             // 70
void errorCorruptCommandLine();                           // 75
void errorQuotedCommandOption();                          // 76
void errorShellPathNotQualified(const char* assumed);     // 77
// 0 = the current drive, 1..32 = drive number from 1, larger = a letter in either case.
void errorDriveNotResponding(uint16_t drive);             // 80
void errorSwapFarMemory();                                // 82
void errorAliasSpaceFull();                               // 83
void errorInvalidAliasName(const char* name);             // 86
void errorResidentModule();                               // 87
void errorContextOutOfMemory();                           // 88
void errorContextTooLarge(uint32_t total, uint16_t newSize);   // 89
void errorContextStatus();                                // 90
void errorContextLost();                                  // 91
void errorCodePageQuery();                                // 181
void errorCodePageChange();                               // 182
void errorCopyDestinationPlus();                          // 230
void errorDiskFull(const char* name, uint32_t bytesRequired);   // 232
void errorShellIsDevice(const char* path);                // 235
void errorInvalidShellFile(const char* path);             // 236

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
// readKey, echoed (the character or a blank, then a backspace); 3 when a Ctrl-Break is pending.
uint16_t readPromptKey();
// 900 Hz for 400 ms, then 100 ms of silence.
void soundBeep();

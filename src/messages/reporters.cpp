// The error reporters: one per error message, each taking exactly that message's arguments.
// Numbers are widened here to what the message's format expects (%ld and %lu are long).

#include "base/ascii.h"
#include "dos/dos_call.h"
#include "messages/messages.h"

void errorInvalidSwitch(const char* option) { printError(MSG_INVALID_SWITCH, option); }
void errorIllFormedOption(const char* word) { printError(MSG_ILL_FORMED_OPTION, word); }
void errorOptionTakesNoArgument(const char* name) { printError(MSG_OPTION_TAKES_NO_ARGUMENT, name); }
void errorOptionNeedsArgument(const char* name) { printError(MSG_OPTION_NEEDS_ARGUMENT, name); }
void errorInvalidNumber(const char* name) { printError(MSG_INVALID_NUMBER, name); }
void errorTemporaryFile() { printError(MSG_TEMPORARY_FILE_FAILED); }
void errorTooManyParameters(const char* argument) { printError(MSG_TOO_MANY_PARAMETERS_NAMED, argument); }
void errorInvalidParameter(const char* argument) { printError(MSG_INVALID_PARAMETER, argument); }
void errorFileNotFound() { printError(MSG_FILE_NOT_FOUND); }
void errorNamedFileNotFound(const char* name) { printError(MSG_FILE_NOT_FOUND_NAMED, name); }
void errorRequiredParameterMissing() { printError(MSG_REQUIRED_PARAMETER_MISSING); }
void errorInvalidDrive(uint8_t drive) { printError(MSG_INVALID_DRIVE, int('A' + drive)); }
void errorBadCommand(const char* name) { printError(MSG_BAD_COMMAND, name); }
void errorOutOfMemory() { printError(MSG_OUT_OF_MEMORY); }
void errorDosMemory() { printError(MSG_DOS_MEMORY_FAILED); }
void errorBatchLineTooLong(int32_t line, const char* batchFile) {
    printError(MSG_BATCH_LINE_TOO_LONG, long(line), batchFile);
}
void errorBatchFileNotFound(const char* batchFile) { printError(MSG_BATCH_FILE_NOT_FOUND, batchFile); }
void errorLabelNotFound(const char* batchFile, const char* label) {
    printError(MSG_LABEL_NOT_FOUND, batchFile, label);
}
void errorOperationFailed(const char* operation, const char* path) {
    printError(MSG_OPERATION_FAILED, operation, path);
}
void errorEnvironmentFull(const char* name) { printError(MSG_ENVIRONMENT_FULL, name); }
void errorNoEnvironment() { printError(MSG_NO_ENVIRONMENT); }
void errorSyntax(const char* text) {
    if (text && *text)
        printError(MSG_SYNTAX_ERROR_NAMED, text);
    else
        printError(MSG_SYNTAX_ERROR);
}
void errorFileNameTooLong(const char* name) { printError(MSG_FILE_NAME_TOO_LONG, name); }
void errorCopyToItself(const char* name) { printError(MSG_COPY_TO_ITSELF, name); }
void errorAliasExpansionTooLong() { printError(MSG_ALIAS_EXPANSION_TOO_LONG); }
void errorLineTooLong() { printError(MSG_LINE_TOO_LONG); }
void errorInvalidHistorySize(const char* size) { printError(MSG_INVALID_HISTORY_SIZE, size); }
void errorMemoryChainCorrupt() { printError(MSG_MEMORY_CHAIN_CORRUPT); }
void errorUndefined(int16_t number) { printError(MSG_UNDEFINED_ERROR, int(number)); }
void errorOnOrOffRequired() { printError(MSG_ON_OR_OFF_REQUIRED); }
void errorBadVariable() { printError(MSG_BAD_VARIABLE); }
void errorForInMissing() { printError(MSG_FOR_IN_MISSING); }
void errorParenthesisMissing() { printError(MSG_PARENTHESIS_MISSING); }
void errorForDoMissing() { printError(MSG_FOR_DO_MISSING); }
void errorForCommandMissing() { printError(MSG_FOR_COMMAND_MISSING); }
void errorRedirectInput(const char* name) { printError(MSG_REDIRECT_INPUT_FAILED, name); }
void errorRedirectOutput(const char* name) { printError(MSG_REDIRECT_OUTPUT_FAILED, name); }
void errorInvalidDate() { printError(MSG_INVALID_DATE); }
void errorInvalidTime() { printError(MSG_INVALID_TIME); }
void errorGotoLabelMissing() { printError(MSG_GOTO_LABEL_MISSING); }
void errorInvalidDevice(const char* device) { printError(MSG_INVALID_DEVICE, device); }
void errorTerminalChange(const char* device) { printError(MSG_TERMINAL_CHANGE_FAILED, device); }
void errorSwitchLNotImplemented() { printError(MSG_SWITCH_L_NOT_IMPLEMENTED); }
void errorSwitchUNotImplemented() { printError(MSG_SWITCH_U_NOT_IMPLEMENTED); }
void errorOpenFile(const char* name) { printError(MSG_OPEN_FILE_FAILED, name); }
void errorReadFile(const char* name) { printError(MSG_READ_FILE_FAILED, name); }
void errorWriteFile(const char* name) { printError(MSG_WRITE_FILE_FAILED, name); }
void errorPlusLeads() { printError(MSG_PLUS_LEADS); }
void errorPlusTrails() { printError(MSG_PLUS_TRAILS); }
void errorNothingToDo() { printError(MSG_NOTHING_TO_DO); }
void errorCopyFailed() { printError(MSG_COPY_FAILED); }
void errorIfExistMissingName() { printError(MSG_IF_EXIST_MISSING_NAME); }
void errorIfErrorlevelMissingNumber() { printError(MSG_IF_ERRORLEVEL_MISSING_NUMBER); }
void errorIfMissingCommand() { printError(MSG_IF_MISSING_COMMAND); }
void errorCorruptCommandLine() { printError(MSG_CORRUPT_COMMAND_LINE); }
void errorQuotedCommandOption() { printError(MSG_QUOTED_COMMAND_OPTION); }
void errorShellPathNotQualified(const char* assumed) { printError(MSG_SHELL_PATH_NOT_QUALIFIED, assumed); }
void errorDriveNotResponding(uint16_t drive) {
    int letter;
    if (drive == 0)
        letter = 'A' + dosCurrentDrive();
    else if (drive <= 32)
        letter = 'A' + drive - 1;
    else
        letter = asciiUpper(uint8_t(drive));
    printError(MSG_DRIVE_NOT_RESPONDING, letter);
}
void errorSwapFarMemory() { printError(MSG_SWAP_FAR_MEMORY); }
void errorAliasSpaceFull() { printError(MSG_ALIAS_SPACE_FULL); }
void errorInvalidAliasName(const char* name) { printError(MSG_INVALID_ALIAS_NAME, name); }
void errorResidentModule() { printError(MSG_RESIDENT_MODULE_FAILED); }
void errorContextOutOfMemory() { printError(MSG_CONTEXT_OUT_OF_MEMORY); }
void errorContextTooLarge(uint32_t total, uint16_t newSize) {
    printError(MSG_CONTEXT_TOO_LARGE, static_cast<unsigned long>(total), unsigned(newSize));
}
void errorContextStatus() { printError(MSG_CONTEXT_STATUS_FAILED); }
void errorContextLost() { printError(MSG_CONTEXT_LOST); }
void errorCodePageQuery() { printError(MSG_CODE_PAGE_QUERY_FAILED); }
void errorCodePageChange() { printError(MSG_CODE_PAGE_CHANGE_FAILED); }
void errorCopyDestinationPlus() { printError(MSG_COPY_DESTINATION_PLUS); }
void errorDiskFull(const char* name, uint32_t bytesRequired) {
    printError(MSG_DISK_FULL, name, static_cast<unsigned long>(bytesRequired));
}
void errorShellIsDevice(const char* path) { printError(MSG_SHELL_IS_DEVICE, path); }
void errorInvalidShellFile(const char* path) { printError(MSG_INVALID_SHELL_FILE, path); }

// The error reporters: one per error message, each taking exactly that message's arguments.
// Numbers are widened here to what the message's format expects (%ld and %lu are long).

#include "base/ascii.h"
#include "dos/dos_call.h"
#include "messages/messages.h"

void errorInvalidSwitch(const char* option) { printError(1, option); }
void errorIllFormedOption(const char* word) { printError(2, word); }
void errorOptionTakesNoArgument(const char* name) { printError(3, name); }
void errorOptionNeedsArgument(const char* name) { printError(4, name); }
void errorInvalidNumber(const char* name) { printError(5, name); }
void errorTemporaryFile() { printError(7); }
void errorTooManyParameters(const char* argument) { printError(8, argument); }
void errorInvalidParameter(const char* argument) { printError(10, argument); }
void errorFileNotFound() { printError(12); }
void errorNamedFileNotFound(const char* name) { printError(13, name); }
void errorRequiredParameterMissing() { printError(14); }
void errorInvalidDrive(uint8_t drive) { printError(15, int('A' + drive)); }
void errorBadCommand(const char* name) { printError(16, name); }
void errorOutOfMemory() { printError(17); }
void errorDosMemory() { printError(18); }
void errorBatchLineTooLong(int32_t line, const char* batchFile) {
    printError(20, long(line), batchFile);
}
void errorBatchFileNotFound(const char* batchFile) { printError(21, batchFile); }
void errorLabelNotFound(const char* batchFile, const char* label) {
    printError(22, batchFile, label);
}
void errorOperationFailed(const char* operation, const char* path) {
    printError(23, operation, path);
}
void errorEnvironmentFull(const char* name) { printError(24, name); }
void errorNoEnvironment() { printError(26); }
void errorSyntax(const char* text) {
    if (text && *text)
        printError(30, text);
    else
        printError(31);
}
void errorFileNameTooLong(const char* name) { printError(32, name); }
void errorCopyToItself(const char* name) { printError(33, name); }
void errorAliasExpansionTooLong() { printError(34); }
void errorLineTooLong() { printError(35); }
void errorInvalidHistorySize(const char* size) { printError(36, size); }
void errorMemoryChainCorrupt() { printError(38); }
void errorUndefined(int16_t number) { printError(39, int(number)); }
void errorOnOrOffRequired() { printError(41); }
void errorBadVariable() { printError(42); }
void errorForInMissing() { printError(43); }
void errorParenthesisMissing() { printError(44); }
void errorForDoMissing() { printError(45); }
void errorForCommandMissing() { printError(46); }
void errorRedirectInput(const char* name) { printError(47, name); }
void errorRedirectOutput(const char* name) { printError(48, name); }
void errorInvalidDate() { printError(50); }
void errorInvalidTime() { printError(51); }
void errorGotoLabelMissing() { printError(52); }
void errorInvalidDevice(const char* device) { printError(54, device); }
void errorTerminalChange(const char* device) { printError(55, device); }
void errorSwitchLNotImplemented() { printError(56); }
void errorSwitchUNotImplemented() { printError(57); }
void errorOpenFile(const char* name) { printError(60, name); }
void errorReadFile(const char* name) { printError(61, name); }
void errorWriteFile(const char* name) { printError(62, name); }
void errorPlusLeads() { printError(63); }
void errorPlusTrails() { printError(64); }
void errorNothingToDo() { printError(65); }
void errorCopyFailed() { printError(66); }
void errorIfExistMissingName() { printError(67); }
void errorIfErrorlevelMissingNumber() { printError(68); }
void errorIfMissingCommand() { printError(70); }
void errorCorruptCommandLine() { printError(75); }
void errorQuotedCommandOption() { printError(76); }
void errorShellPathNotQualified(const char* assumed) { printError(77, assumed); }
void errorDriveNotResponding(uint16_t drive) {
    int letter;
    if (drive == 0)
        letter = 'A' + dosCurrentDrive();
    else if (drive <= 32)
        letter = 'A' + drive - 1;
    else
        letter = asciiUpper(uint8_t(drive));
    printError(80, letter);
}
void errorSwapFarMemory() { printError(82); }
void errorAliasSpaceFull() { printError(83); }
void errorInvalidAliasName(const char* name) { printError(86, name); }
void errorResidentModule() { printError(87); }
void errorContextOutOfMemory() { printError(88); }
void errorContextTooLarge(uint32_t total, uint16_t newSize) {
    printError(89, static_cast<unsigned long>(total), unsigned(newSize));
}
void errorContextStatus() { printError(90); }
void errorContextLost() { printError(91); }
void errorCodePageQuery() { printError(181); }
void errorCodePageChange() { printError(182); }
void errorCopyDestinationPlus() { printError(230); }
void errorDiskFull(const char* name, uint32_t bytesRequired) {
    printError(232, name, static_cast<unsigned long>(bytesRequired));
}
void errorShellIsDevice(const char* path) { printError(235, path); }
void errorInvalidShellFile(const char* path) { printError(236, path); }

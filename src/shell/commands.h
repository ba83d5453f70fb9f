// Every internal command's handler. Each takes the argument text (writable, running to the end
// of the stage, in dispatch's private copy) and returns a 16-bit status, 0 for success.
#pragma once

#include <cstdint>

using CommandHandler = uint16_t (*)(char* arguments);

uint16_t commandAlias(char* arguments);
uint16_t commandBeep(char* arguments);
uint16_t commandBreak(char* arguments);
uint16_t commandCall(char* arguments);
uint16_t commandCd(char* arguments);          // CD and CHDIR
uint16_t commandCdd(char* arguments);
uint16_t commandChcp(char* arguments);
uint16_t commandCls(char* arguments);
uint16_t commandCopy(char* arguments);
uint16_t commandCtty(char* arguments);
uint16_t commandDate(char* arguments);
uint16_t commandDel(char* arguments);         // DEL and ERASE
uint16_t commandDir(char* arguments);
uint16_t commandDirs(char* arguments);
uint16_t commandDoskey(char* arguments);
uint16_t commandEcho(char* arguments);
uint16_t commandExit(char* arguments);
uint16_t commandFor(char* arguments);
uint16_t commandGoto(char* arguments);
uint16_t commandHistory(char* arguments);
uint16_t commandIf(char* arguments);
uint16_t commandLoadHigh(char* arguments);    // LH and LOADHIGH
uint16_t commandLoadFix(char* arguments);
uint16_t commandMemory(char* arguments);
uint16_t commandMd(char* arguments);          // MD and MKDIR
uint16_t commandPath(char* arguments);
uint16_t commandPause(char* arguments);
uint16_t commandPrompt(char* arguments);
uint16_t commandPushd(char* arguments);
uint16_t commandPopd(char* arguments);
uint16_t commandRd(char* arguments);          // RD and RMDIR
uint16_t commandRem(char* arguments);
uint16_t commandRen(char* arguments);         // REN and RENAME
uint16_t commandSet(char* arguments);
uint16_t commandShift(char* arguments);
uint16_t commandTime(char* arguments);
uint16_t commandTruename(char* arguments);
uint16_t commandType(char* arguments);
uint16_t commandVer(char* arguments);
uint16_t commandVerify(char* arguments);
uint16_t commandVol(char* arguments);
uint16_t commandFeatures(char* arguments);    // ?
uint16_t commandWhich(char* arguments);

// The listing of the ? command: the internal commands in table order, then the features.
void listCommandsAndFeatures();

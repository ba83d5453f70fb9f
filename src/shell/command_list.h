// The internal commands, written once: the command table, the handlers' prototypes and
// COMMAND_COUNT are all expanded from this list.
//   COMMAND(NAME, handler, flags, help)   a command's own row
//   SECOND_NAME(NAME, handler)            another name of the command whose handler is given: it
//                                         takes that row's flags and help at its own place
// The order is behaviour: ? lists the names in it, and the first match wins.
#pragma once

#define FOR_EACH_COMMAND(COMMAND, SECOND_NAME)                                                \
    COMMAND("ALIAS", commandAlias, 0, MSG_HELP_ALIAS)                                          \
    COMMAND("BEEP", commandBeep, 0, MSG_HELP_BEEP)                                             \
    COMMAND("BREAK", commandBreak, 0, MSG_HELP_BREAK)                                          \
    COMMAND("CALL", commandCall, COMMAND_FLAG_PATH_SUFFIX, MSG_HELP_CALL)                      \
    COMMAND("CD", commandCd, COMMAND_FLAG_PATH_SUFFIX, MSG_HELP_CD)                            \
    SECOND_NAME("CHDIR", commandCd)                                                            \
    COMMAND("CDD", commandCdd, COMMAND_FLAG_PATH_SUFFIX, MSG_HELP_CDD)                         \
    COMMAND("CHCP", commandChcp, 0, MSG_HELP_CHCP)                                             \
    COMMAND("CLS", commandCls, 0, MSG_HELP_CLS)                                                \
    COMMAND("COPY", commandCopy, COMMAND_FLAG_PATH_SUFFIX, MSG_HELP_COPY)                      \
    COMMAND("CTTY", commandCtty, 0, MSG_HELP_CTTY)                                             \
    COMMAND("DATE", commandDate, 0, MSG_HELP_DATE)                                             \
    COMMAND("DEL", commandDel, COMMAND_FLAG_PATH_SUFFIX, MSG_HELP_DEL)                         \
    COMMAND("DIR", commandDir, COMMAND_FLAG_PATH_SUFFIX, MSG_HELP_DIR)                         \
    COMMAND("DIRS", commandDirs, 0, MSG_HELP_DIRS)                                             \
    COMMAND("DOSKEY", commandDoskey, 0, MSG_HELP_DOSKEY)                                       \
    COMMAND("ECHO", commandEcho, COMMAND_FLAG_RAW_TEXT, MSG_HELP_ECHO)                         \
    SECOND_NAME("ERASE", commandDel)                                                           \
    COMMAND("EXIT", commandExit, 0, MSG_HELP_EXIT)                                             \
    COMMAND("FOR", commandFor, 0, MSG_HELP_FOR)                                                \
    COMMAND("GOTO", commandGoto, 0, MSG_HELP_GOTO)                                             \
    COMMAND("HISTORY", commandHistory, 0, MSG_HELP_HISTORY)                                    \
    COMMAND("IF", commandIf, 0, MSG_HELP_IF)                                                   \
    SECOND_NAME("LH", commandLoadHigh)                                                         \
    COMMAND("LOADFIX", commandLoadFix, COMMAND_FLAG_PATH_SUFFIX, MSG_HELP_LOADFIX)             \
    COMMAND("LOADHIGH", commandLoadHigh, COMMAND_FLAG_PATH_SUFFIX, MSG_HELP_LOADHIGH)          \
    COMMAND("MEMORY", commandMemory, 0, MSG_HELP_MEMORY)                                       \
    COMMAND("MD", commandMd, COMMAND_FLAG_PATH_SUFFIX, MSG_HELP_MD)                            \
    SECOND_NAME("MKDIR", commandMd)                                                            \
    COMMAND("PATH", commandPath, COMMAND_FLAG_RAW_TEXT, MSG_HELP_PATH)                         \
    COMMAND("PAUSE", commandPause, 0, MSG_HELP_PAUSE)                                          \
    COMMAND("PROMPT", commandPrompt, 0, MSG_HELP_PROMPT)                                       \
    COMMAND("PUSHD", commandPushd, COMMAND_FLAG_PATH_SUFFIX, MSG_HELP_PUSHD)                   \
    COMMAND("POPD", commandPopd, 0, MSG_HELP_POPD)                                             \
    COMMAND("RD", commandRd, COMMAND_FLAG_PATH_SUFFIX, MSG_HELP_RD)                            \
    COMMAND("REM", commandRem, 0, MSG_HELP_REM)                                                \
    COMMAND("REN", commandRen, COMMAND_FLAG_PATH_SUFFIX, MSG_HELP_REN)                         \
    SECOND_NAME("RENAME", commandRen)                                                          \
    SECOND_NAME("RMDIR", commandRd)                                                            \
    COMMAND("SET", commandSet, 0, MSG_HELP_SET)                                                \
    COMMAND("SHIFT", commandShift, 0, MSG_HELP_SHIFT)                                          \
    COMMAND("TIME", commandTime, 0, MSG_HELP_TIME)                                             \
    COMMAND("TRUENAME", commandTruename, COMMAND_FLAG_PATH_SUFFIX, MSG_HELP_TRUENAME)          \
    COMMAND("TYPE", commandType, COMMAND_FLAG_PATH_SUFFIX, MSG_HELP_TYPE)                      \
    COMMAND("VER", commandVer, 0, MSG_HELP_VER)                                                \
    COMMAND("VERIFY", commandVerify, 0, MSG_HELP_VERIFY)                                       \
    COMMAND("VOL", commandVol, 0, MSG_HELP_VOL)                                                \
    COMMAND("?", commandFeatures, 0, MSG_HELP_FEATURES)                                        \
    COMMAND("WHICH", commandWhich, 0, MSG_HELP_WHICH)

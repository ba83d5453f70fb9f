// Every internal command's handler, declared from the command list (command_list.h). Each takes
// the argument text (writable, running to the end of the stage, in dispatch's private copy) and
// returns a 16-bit status, 0 for success.
#pragma once

#include <cstdint>

#include "shell/command_list.h"

using CommandHandler = uint16_t (*)(char* arguments);

#define DECLARE_COMMAND_HANDLER(name, handler, flags, help) uint16_t handler(char* arguments);
#define NO_SECOND_HANDLER(name, handler)
FOR_EACH_COMMAND(DECLARE_COMMAND_HANDLER, NO_SECOND_HANDLER)
#undef DECLARE_COMMAND_HANDLER
#undef NO_SECOND_HANDLER

// The listing of the ? command: the internal commands in table order, then the features.
void listCommandsAndFeatures();

// PATH: shows the program search path, or sets it (an argument of only separators holding a
// ';' deletes it).
#include <cstring>

#include "dos/environment.h"
#include "messages/messages.h"
#include "shell/commands.h"
#include "text/splitters.h"

uint16_t commandPath(char* arguments) {
    if (arguments != nullptr) {
        char* rest = skipDelimiters(arguments);
        if (*rest != '\0' || std::strchr(arguments, ';') != nullptr) {
            trimTrailingDelimiters(rest);
            return uint16_t(setOrDeleteEnvVariable("PATH", rest));
        }
    }
    const char* value = getEnvVariable("PATH");
    if (value != nullptr) printMessage(MSG_PATH_VALUE, value);
    else printMessage(MSG_NO_SEARCH_PATH);
    return 0;
}

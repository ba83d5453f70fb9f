// The standard option setters that handlers call for boolean, numeric and string options.
#include "dos/heap.h"
#include "messages/messages.h"
#include "options/options.h"

int16_t setBooleanOption(const char* name, int polarity, const char* argument, uint16_t& flag) {
    if (argument) {
        errorOptionTakesNoArgument(name);
        return OPTION_FAILED;
    }
    if (polarity < 0)
        flag = 0;
    else if (polarity > 0)
        flag = 1;
    else
        flag = flag == 0 ? 1 : 0;
    return OPTION_ACCEPTED;
}

int16_t setBooleanOption(const char* name, int polarity, const char* argument, bool& flag) {
    uint16_t value = flag ? 1 : 0;
    int16_t status = setBooleanOption(name, polarity, argument, value);
    flag = value != 0;
    return status;
}

int16_t setNumberOption(const char* name, int polarity, const char* argument, uint16_t& value) {
    if (!argument || !*argument) {
        errorOptionNeedsArgument(name);
        return OPTION_FAILED;
    }
    uint16_t number = 0;
    for (const char* p = argument; *p; ++p) {
        if (*p < '0' || *p > '9') {
            errorInvalidNumber(name);
            return OPTION_FAILED;
        }
        number = uint16_t(number * 10 + (*p - '0'));   // modulo 65536, as DOS programs do
    }
    value = number;
    return OPTION_ACCEPTED;
}

int16_t setStringOption(const char* name, int polarity, const char* argument, char*& string) {
    if (!argument) {
        errorOptionNeedsArgument(name);
        return OPTION_FAILED;
    }
    heapFree(string);
    string = heapDuplicate(argument);
    if (!string) {
        errorOutOfMemory();
        return OPTION_NO_MEMORY;
    }
    return OPTION_ACCEPTED;
}

// CHCP: shows the active and system code pages, or switches the active one (the cached
// country information is then read again at its next use).
#include "dos/country_info.h"
#include "dos/dos_call.h"
#include "messages/messages.h"
#include "shell/commands.h"
#include "text/splitters.h"

namespace {

// A decimal number (modulo 65536) followed by nothing but delimiters; false otherwise.
bool readCodePage(const char* text, uint16_t& number) {
    if (*text < '0' || *text > '9') return false;
    uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = uint16_t(value * 10 + (*text - '0'));
    if (*skipDelimiters(text) != '\0') return false;
    number = value;
    return true;
}

}  // namespace

uint16_t commandChcp(char* arguments) {
    uint16_t active = 0, system = 0;
    if (dosGetCodePage(active, system) != 0) {
        errorCodePageQuery();
        return 1;
    }
    char* text = arguments != nullptr ? skipDelimiters(arguments) : nullptr;
    if (text == nullptr || *text == '\0') {
        printMessage(MSG_CODE_PAGE, unsigned(active), unsigned(system));
        return 0;
    }
    uint16_t codePage = 0;
    if (!readCodePage(text, codePage)) {
        trimTrailingDelimiters(text);
        errorSyntax(text);
        return 1;
    }
    forgetCountryInfo();
    if (dosSetCodePage(codePage) != 0) {
        errorCodePageChange();
        return 1;
    }
    return 0;
}

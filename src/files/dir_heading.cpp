// The volume heading that DIR and VOL print, DIR's page counter for /P, and numbers with
// thousands commas.
#include <cstring>

#include "dos/dos_call.h"
#include "dos/stream.h"
#include "files/file_commands.h"
#include "kernel/memory/address_space.h"
#include "kernel/memory/bios_data.h"
#include "messages/messages.h"
#include "shell/break.h"
#include "shell/commands.h"
#include "shell/shell_state.h"

char* formatWithCommas(uint32_t value, char* text) {
    char digits[11];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char* out = text;
    for (int i = count - 1; i >= 0; --i) {
        *out++ = digits[i];
        if (i != 0 && i % 3 == 0) *out++ = ',';
    }
    *out = '\0';
    return text;
}

uint16_t pageLine() {
    if (!shell.switches.dir.pausePages) return 0;
    uint8_t rowsMinusOne =
        kernel::readByte(kernel::BIOS_DATA_SEGMENT, kernel::BIOS_SCREEN_ROWS_MINUS_ONE);
    if (++shell.switches.dir.linesOnPage >= rowsMinusOne) {
        shell.switches.dir.linesOnPage = 0;
        commandPause(nullptr);   // a Ctrl-C typed there is seen by the next break check
    }
    return 0;
}

uint16_t printVolumeHeading(uint8_t drive) {
    if (checkBreak(BREAK_COMMAND)) return 3;
    if (shell.switches.dir.bare) return 0;
    uint8_t saved = dosCurrentDrive();
    dosSelectDrive(drive);
    if (dosCurrentDrive() != drive) {
        errorInvalidDrive(drive);
        dosSelectDrive(saved);
        return 1;
    }
    uint32_t serial = 0;
    bool haveSerial = dosVolumeSerial(uint8_t(drive + 1), serial) == 0;

    printMessage(MSG_VOLUME_IN_DRIVE, char('A' + drive));
    FindData label;
    if (dosFindFirst("\\*.*", 0x08, label) == 0) {
        // The label reads as one word: MYDISK.VOL shows as MYDISKVOL.
        if (char* dot = std::strchr(label.name, '.'))
            std::memmove(dot, dot + 1, std::strlen(dot + 1) + 1);
        printMessage(MSG_VOLUME_LABEL, label.name);
    } else {
        printMessage(MSG_VOLUME_NO_LABEL);
    }
    dosSelectDrive(saved);
    pageLine();
    if (haveSerial) {
        // " Volume Serial Number is %04X-%04X\n"
        printMessage(MSG_VOLUME_SERIAL, unsigned(serial >> 16), unsigned(serial & 0xFFFF));
        pageLine();
    }
    if (shell.switches.dir.recurse) {
        streamPutChar('\n', standardOutput);
        pageLine();
    }
    return 0;
}

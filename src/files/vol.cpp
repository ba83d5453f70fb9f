// VOL: the volume heading of the current drive or of the drive named as "X:".
#include "dos/dos_call.h"
#include "files/file_commands.h"
#include "messages/messages.h"
#include "shell/commands.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

uint16_t commandVol(char* arguments) {
    // The heading is DIR's; none of the last DIR's switches carry over.
    shell.switches.dir = DirSettings{};
    char* text = arguments ? skipDelimiters(arguments) : nullptr;
    if (text) trimTrailingDelimiters(text);
    if (!text || *text == '\0') return printVolumeHeading(dosCurrentDrive());
    if (text[1] == ':' && text[2] == '\0') {
        return printVolumeHeading(uint8_t(asciiUpper(text[0]) - 'A'));
    }
    errorSyntax(text);
    return 1;
}

// VER: the banner, and on request the DOS version, the warranty and redistribution notices
// and the contributors.
#include "dos/dos_call.h"
#include "kernel/process/process.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/commands.h"
#include "shell/startup.h"
#include "text/splitters.h"

namespace {

uint16_t showDosVersion = 0;      // /R
uint16_t showWarranty = 0;        // /W
uint16_t showRedistribution = 0;  // /D
uint16_t showContributors = 0;    // /C

constexpr OptionRow VER_OPTIONS[] = {
    booleanOption('R', showDosVersion),
    booleanOption('W', showWarranty),
    booleanOption('D', showRedistribution),
    booleanOption('C', showContributors),
};

}  // namespace

uint16_t commandVer(char* arguments) {
    printBanner();
    showDosVersion = showWarranty = showRedistribution = showContributors = 0;
    int argumentCount = 0;
    int optionCount = 0;
    ArgumentList list = scanCommandArguments(arguments, VER_OPTIONS, argumentCount, optionCount);
    if (list == nullptr) return 1;
    if (showDosVersion) {
        DosVersion version = dosVersion();
        printMessage(MSG_DOS_VERSION, unsigned(version.major), unsigned(version.minor));
        if (version.oem == kernel::OWN_KERNEL_OEM_ID) {
            if (version.revisionBl == 0xFF)
                printMessage(MSG_KERNEL_OLD_BUILD);   // build 1933 or prior
            else
                printMessage(MSG_KERNEL_VERSION, int(version.revisionCh), int(version.revisionCl),
                             int(version.revisionBl));   // kernel version
        }
    }
    if (showWarranty) printMessage(MSG_NO_WARRANTY);
    if (showRedistribution) printMessage(MSG_REDISTRIBUTION);
    if (showContributors) printMessage(MSG_CONTRIBUTORS);
    freeArgumentList(list);
    return 0;
}

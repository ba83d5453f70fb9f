// VER: the banner, and on request the DOS version, the warranty and redistribution notices
// and the contributors.
#include "dos/dos_call.h"
#include "kernel/process/process.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/commands.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "text/splitters.h"

namespace {


constexpr OptionRow VER_OPTIONS[] = {
    booleanOption('R', shell.switches.verDosVersion),
    booleanOption('W', shell.switches.verWarranty),
    booleanOption('D', shell.switches.verRedistribution),
    booleanOption('C', shell.switches.verContributors),
};

}  // namespace

uint16_t commandVer(char* arguments) {
    CommandSwitches& switches = shell.switches;
    printBanner();
    switches.verDosVersion = switches.verWarranty = 0;
    switches.verRedistribution = switches.verContributors = 0;
    int argumentCount = 0;
    int optionCount = 0;
    ArgumentList list = scanCommandArguments(arguments, VER_OPTIONS, argumentCount, optionCount);
    if (list == nullptr) return 1;
    if (switches.verDosVersion) {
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
    if (switches.verWarranty) printMessage(MSG_NO_WARRANTY);
    if (switches.verRedistribution) printMessage(MSG_REDISTRIBUTION);
    if (switches.verContributors) printMessage(MSG_CONTRIBUTORS);
    freeArgumentList(list);
    return 0;
}

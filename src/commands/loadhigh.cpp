// LOADHIGH (LH): runs a program so that DOS loads it into upper memory, or into the regions
// /L names; and the sequence it shares with LOADFIX: block, run, put everything back.
#include <cstring>

#include "commands/memory_regions.h"
#include "context/context.h"
#include "dos/dos_call.h"
#include "dos/dos_memory.h"
#include "dos/environment.h"
#include "dos/heap.h"
#include "files/paths.h"
#include "kernel/process/process.h"
#include "messages/messages.h"
#include "messages/resources.h"
#include "options/options.h"
#include "shell/break.h"
#include "shell/commands.h"
#include "shell/external.h"
#include "shell/shell_state.h"
#include "text/splitters.h"

namespace {

// No real exit kind is FFh, so this code still being there after the run means that EXEC
// failed before the program started.
constexpr uint16_t EXIT_CODE_UNSET = 0xFFFF;


constexpr OptionRow LOADHIGH_OPTIONS[] = {
    stringOption('L', shell.switches.loadRegions),
    booleanOption('S', shell.switches.loadSingleBlock),
};

// The command line after the options: *program becomes a heap copy of the program word and
// *programArguments points behind it.
uint16_t readCommandLine(LoadState& state, char* arguments, bool loadFix, char** program,
                         const char** programArguments) {
    char* text = arguments;
    // LOADFIX takes no options: every one is invalid.
    OptionTable options = loadFix ? OptionTable{} : OptionTable{LOADHIGH_OPTIONS};
    if (skipLeadingOptions(&text, options) != OPTION_ACCEPTED)
        return LOAD_OPTION_REPORTED;
    const CommandSwitches& switches = shell.switches;
    state.singleBlock = switches.loadSingleBlock;
    text = text != nullptr ? skipDelimiters(text) : nullptr;
    bool empty = text == nullptr || *text == '\0';
    if (switches.loadRegions != nullptr && !applyRegionList(state, switches.loadRegions))
        empty = true;
    if (empty || (switches.loadSingleBlock && switches.loadRegions == nullptr)) return LOAD_SYNTAX;
    char* end = wordEnd(text);
    *program = copyUnquoted(text, end);
    if (*program == nullptr) return LOAD_NO_MEMORY;
    *programArguments = end;
    return LOAD_DONE;
}

// Looks the program up as external execution does. Only .COM and .EXE files can be loaded;
// anything else is refused like a bad command.
uint16_t findLoadable(const char* program, const char* arguments, const char** path) {
    bool memoryShort = false;
    if (!hasWildcards(program)) *path = findProgram(program, memoryShort);
    if (*path == nullptr) return memoryShort ? LOAD_NO_MEMORY : LOAD_NOT_FOUND;
    if (!hasExtension(*path, "COM") && !hasExtension(*path, "EXE")) {
        errorBadCommand(program);
        return LOAD_OPTION_REPORTED;
    }
    return LOAD_DONE;
}

// Runs the program. Its exit code, or the error of an EXEC that failed, becomes shell.errorLevel as
// for any program; only the failure to start it is the command's own status.
uint16_t runWithExitCode(const char* path, const char* arguments) {
    // Parking the context would free its block after the blocking, and the program could
    // then be loaded into it.
    uint16_t parking = shell.context.parkDuringExec;
    shell.context.parkDuringExec = 0;
    uint16_t previous = kernel::lastExitCode();
    kernel::setLastExitCode(EXIT_CODE_UNSET);
    if (shell.residentModuleSegment != 0)
        dosSetVector(0x23, {shell.residentModuleSegment, MODULE_BREAK_EXIT});
    uint16_t result = runProgram(path, arguments);
    installCtrlBreakHandler();
    envClearTrailer(0);
    shell.context.parkDuringExec = parking;
    bool started = kernel::lastExitCode() != EXIT_CODE_UNSET;
    if (!started) kernel::setLastExitCode(previous);
    setErrorLevel(result);
    return started ? LOAD_DONE : result;
}

void reportStatus(uint16_t status) {
    switch (status) {
        case LOAD_DONE:
        case LOAD_OPTION_REPORTED: break;
        case LOAD_NOT_FOUND: errorFileNotFound(); break;
        case LOAD_CHAIN_UNEXPECTED: errorMemoryChainCorrupt(); break;
        case LOAD_NO_MEMORY: errorOutOfMemory(); break;
        case LOAD_SYNTAX: errorSyntax(nullptr); break;
        default: errorUndefined(int16_t(status)); break;
    }
}

}  // namespace

uint16_t runSteeredProgram(char* arguments, bool loadFix) {
    CommandSwitches& switches = shell.switches;
    uint16_t savedLink = getUpperMemoryLink();
    uint16_t savedStrategy = getAllocationStrategy();

    LoadState state;
    heapFree(switches.loadRegions);
    switches.loadRegions = nullptr;
    switches.loadSingleBlock = 0;
    char* program = nullptr;
    const char* programArguments = "";
    const char* path = nullptr;

    state.regions = static_cast<MemoryRegion*>(heapAllocate(LOAD_BUFFER_BYTES));
    state.blocked.segments = static_cast<uint16_t*>(heapAllocate(LOAD_BUFFER_BYTES));
    uint16_t status = state.regions && state.blocked.segments ? findMemoryRegions(state)
                                                              : LOAD_NO_MEMORY;
    if (status == LOAD_DONE)
        status = readCommandLine(state, arguments, loadFix, &program, &programArguments);
    if (status == LOAD_DONE) status = findLoadable(program, programArguments, &path);
    if (status == LOAD_DONE) status = loadFix ? fillLowMemory(state) : blockByRegions(state);
    if (status == LOAD_DONE) status = runWithExitCode(path, programArguments);

    if (state.blocked.segments != nullptr) releaseBlocks(state.blocked);
    heapFree(state.blocked.segments);
    heapFree(state.regions);
    heapFree(program);
    heapFree(switches.loadRegions);
    switches.loadRegions = nullptr;
    setUpperMemoryLink(savedLink);
    setAllocationStrategy(savedStrategy);

    reportStatus(status);
    return status;
}

uint16_t commandLoadHigh(char* arguments) { return runSteeredProgram(arguments, false); }

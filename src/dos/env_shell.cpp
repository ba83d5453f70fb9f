// The shell's variable operations on its current environment: case-insensitive lookup with the
// three most recent results kept, setting and deleting with the shell's case rules and
// messages, SET's argument split and listing, and the environment's set-up at start-up.
#include "environment.h"

#include <cstring>

#include "dos/country_info.h"
#include "dos/dos_memory.h"
#include "dos/far_memory.h"
#include "dos/heap.h"
#include "dos/library_state.h"
#include "dos/near_strings.h"
#include "dos/stream.h"

namespace {

EnvironmentReports environmentReports;

// Each successful lookup pushes the oldest out.
void keepResult(char* value) {
    char** kept = dosLibrary.keptLookups;
    heapFree(kept[KEPT_LOOKUP_RESULTS - 1]);
    for (int i = KEPT_LOOKUP_RESULTS - 1; i > 0; --i) kept[i] = kept[i - 1];
    kept[0] = value;
}

uint16_t listEntry(void*, uint16_t segment, uint16_t offset) {
    if (kernel::readByte(segment, offset) > ' ') {
        char* text = farStrDup({segment, offset});
        if (text) {
            streamPrintf(standardOutput, "%s\n", text);
            heapFree(text);
        }
    }
    return 0;
}

constexpr uint32_t MIN_FREE_AT_STARTUP = 256;

}  // namespace

const char* getEnvVariable(const char* name) {
    if (!name) return nullptr;
    // The match may rewrite the name's letter case; the caller's text stays as it is.
    char* matched = heapDuplicate(name);
    if (!matched) return nullptr;
    const char* result = nullptr;
    if ((envMatchName(0, matched) & ENV_MATCH_UNUSABLE) == 0) {
        char* value = envGetValueCopy(0, matched);
        if (value) {
            keepResult(value);
            result = value;
        }
    }
    heapFree(matched);
    return result;
}

void setEnvironmentReports(const EnvironmentReports& reports) { environmentReports = reports; }

void forgetEnvLookups() {
    for (char*& kept : dosLibrary.keptLookups) kept = nullptr;
}

int setEnvVariable(const char* name, const char* value) {
    switch (envSetVariable(0, name, value)) {
    case ENVSET_NO_ROOM:
        if (!dosLibrary.shellInitialising && environmentReports.full) environmentReports.full(name);
        return 4;
    case ENVSET_NO_ENVIRONMENT:
        if (environmentReports.missing) environmentReports.missing();
        return 10;
    case ENVSET_NAME_MISSING:
        return 1;
    default:
        return 0;
    }
}

int setEnvVariableCased(bool keepCase, char* name, const char* value) {
    if (!keepCase && name && (envMatchName(0, name) & ENV_MATCH_UNUSABLE)) upcaseString(name);
    return setEnvVariable(name, value);
}

int setOrDeleteEnvVariable(const char* name, const char* value) {
    return setEnvVariable(name, value && *value ? value : nullptr);
}

int splitSetArgument(char* text, char** value) {
    if (!text || !*text) {
        listEnvironment();
        return 0;
    }
    char* equals = std::strchr(text, '=');
    if (!equals || equals == text) return 1;
    *equals = '\0';
    *value = equals + 1;
    return 2;
}

void listEnvironment() { envForEach(0, listEntry, nullptr); }

void envDropForeignEnvironment() {
    uint16_t segment = currentEnvironment();
    if (segment && isMemoryBlock(uint16_t(segment - 1)) != 1) setCurrentEnvironment(0);
}

char* envTrailerPath() {
    uint16_t segment = currentEnvironment();
    if (!segment || envTrailerCount(segment, 0) < 1) return nullptr;
    return farStrDup({segment, envTrailerEnd(segment, 0)});
}

void envPrepareAtStartup(uint32_t requestedSize) {
    dosLibrary.environmentPolicy |= ENV_STARTUP_POLICY;
    if (requestedSize > 16 && requestedSize < 32767) {
        envSetSize(0, requestedSize);
    } else if (currentEnvironment() == 0) {
        // Without any environment (none inherited, or a foreign one dropped) the shell makes
        // its own, so that COMSPEC and SET work.
        envSetSize(0, MIN_FREE_AT_STARTUP + 3);   // an empty block uses 3 bytes
    } else if (envBytesFree(currentEnvironment()) < MIN_FREE_AT_STARTUP) {
        envCopyBlock(0, ENVCOPY_ALLOCATE | ENVCOPY_ADD_USED | ENVCOPY_CONTENTS | ENVCOPY_FREE_SOURCE,
                     MIN_FREE_AT_STARTUP);
    }
}

int envStoreComspec(const char* path) {
    int status = setEnvVariable("COMSPEC", path);
    if (status == 0) return 0;
    envResizeBy(0, int32_t(std::strlen(path) + 10));
    status = setEnvVariable("COMSPEC", path);
    if (status != 0) setEnvVariable("COMSPEC", nullptr);
    return status;
}

// Temporary pipe files: where they go, how they are named, and their removal.
#include "shell/pipe_files.h"

#include <cstdio>
#include <cstring>

#include "dos/dos_call.h"
#include "dos/environment.h"
#include "dos/heap.h"
#include "files/paths.h"
#include "messages/messages.h"
#include "shell/signal_cleanup.h"

namespace {

// The variables consulted first, in order; each only when it is set.
constexpr const char* TEMP_VARIABLES[] = {"TEMP", "TMP", "TEMPDIR", "TMPDIR"};
// Then these directories on the current drive, and the current directory.
constexpr const char* TEMP_DIRECTORIES[] = {"\\TEMP", "\\TMP", "."};

constexpr unsigned COUNTER_LIMIT = 0xFFFE;
constexpr size_t NAME_ROOM = 3 + 4 + 4 + 1;   // "CMD", four digits, ".EXT", NUL

}  // namespace

char* createTempFileIn(const char* directory, const char* extension) {
    char* full = fullPath(directory);
    if (full == nullptr) {
        errorOutOfMemory();
        return nullptr;
    }
    size_t length = std::strlen(full);
    bool slash = length > 0 && (full[length - 1] == '\\' || full[length - 1] == '/');
    size_t extensionLength = extension ? std::strlen(extension) : 0;
    char* name = static_cast<char*>(heapResize(full, length + 1 + NAME_ROOM + extensionLength));
    if (name == nullptr) {
        heapFree(full);
        errorOutOfMemory();
        return nullptr;
    }
    if (!slash) name[length++] = '\\';
    for (unsigned counter = 0; counter <= COUNTER_LIMIT; ++counter) {
        std::snprintf(name + length, NAME_ROOM + extensionLength, "CMD%x%s", counter,
                      extension ? extension : "");
        if (fileAttributes(name) != 0) continue;
        holdFatalSignals();
        prepareTemporaryFiles();
        int handle = dosOpen(name, OPEN_WRITE | OPEN_CREATE | OPEN_EXCLUSIVE, PERMISSION_DEFAULT);
        temporaryFileMade(handle >= 0);
        if (handle >= 0) {
            rememberTemporaryFile(name);
            dosClose(uint16_t(handle));
        }
        releaseFatalSignals();
        if (handle < 0) break;
        return name;
    }
    heapFree(name);
    return nullptr;
}

char* createPipeFile() {
    for (const char* variable : TEMP_VARIABLES) {
        const char* value = getEnvVariable(variable);
        if (value == nullptr) continue;
        if (char* name = createTempFileIn(value, nullptr)) return name;
    }
    for (const char* directory : TEMP_DIRECTORIES)
        if (char* name = createTempFileIn(directory, nullptr)) return name;
    uint8_t boot = dosBootDrive();
    char root[] = {char(boot >= 1 && boot <= 26 ? 0x40 + boot : 'C'), ':', '\\', '\0'};
    if (char* name = createTempFileIn(root, nullptr)) return name;
    errorTemporaryFile();
    return nullptr;
}

void deleteTempFile(char* name) {
    if (name == nullptr) return;
    holdFatalSignals();
    dosDelete(name);
    forgetTemporaryFile(name);
    releaseFatalSignals();
    heapFree(name);
}

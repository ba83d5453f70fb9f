// Finding the blocks behind the shell's load image: the trailer walk from the end of a file,
// the choice of the file to read (COMSPEC, or its .SWP twin), and the shell-file test.
#include <cstring>

#include "dos/device_handles.h"
#include "dos/dos_call.h"
#include "dos/environment.h"
#include "dos/library_state.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "messages/message_state.h"
#include "messages/resources.h"
#include "messages/shell_hooks.h"

namespace {

constexpr uint8_t SEEK_FROM_START = 0;
constexpr uint8_t SEEK_FROM_END = 2;

bool fileExists(const char* path) {
    uint16_t attributes = 0;
    return dosGetAttributes(path, attributes) == 0 &&
           !(attributes & kernel::ATTRIBUTE_DIRECTORY);
}

int16_t catalogueVersionVisitor(uint16_t, uint16_t version, uint32_t, uint16_t, void*) {
    return version == STRINGS_VERSION ? 1 : 2;
}

}  // namespace

int16_t enumerateResources(const char* fileName, uint16_t wantedKind, ResourceVisitor visitor,
                           void* context) {
    if (!fileName) return -1;
    int opened = dosOpen(fileName, OPEN_READ);
    if (opened < 0) return -1;
    uint16_t handle = uint16_t(opened);
    int16_t result = 0;
    uint32_t position = 0;
    if (dosSeek(handle, SEEK_FROM_END, -int32_t(sizeof(ResourceTrailer)), position) == 0) {
        for (;;) {
            ResourceTrailer trailer;
            uint16_t done = 0;
            if (dosRead(handle, &trailer, sizeof trailer, done) != 0 || done != sizeof trailer ||
                std::memcmp(trailer.cookie, RESOURCE_COOKIE, sizeof RESOURCE_COOKIE) != 0)
                break;
            if (position < trailer.bodyLength) break;
            position -= trailer.bodyLength;
            uint32_t reached = 0;
            if (dosSeek(handle, SEEK_FROM_START, int32_t(position), reached) != 0) break;
            if (trailer.kind == wantedKind) {
                result = visitor(trailer.kind, trailer.version, trailer.bodyLength, handle,
                                 context);
                if (result != 0) break;
            }
            if (position < sizeof(ResourceTrailer)) break;
            position -= sizeof(ResourceTrailer);
            if (dosSeek(handle, SEEK_FROM_START, int32_t(position), reached) != 0) break;
        }
    }
    dosClose(handle);
    return result;
}

int16_t enumerateOwnResources(uint16_t wantedKind, ResourceVisitor visitor, void* context) {
    return enumerateResources(shellFileName(), wantedKind, visitor, context);
}

const char* shellFileName() {
    const MessageShellHooks& hooks = messageShellHooks();
    const char* base = hooks.shellPath ? hooks.shellPath() : nullptr;
    uint16_t swapExtensionOffset = hooks.swapExtensionOffset ? hooks.swapExtensionOffset() : 0;
    if (!dosLibrary.shellInitialising) {
        const char* comspec = getEnvVariable("COMSPEC");
        if (comspec) base = comspec;
    }
    if (!base) return nullptr;
    size_t length = std::strlen(base);
    if (length >= sizeof messageState.shellFileName) return base;
    std::memcpy(messageState.shellFileName, base, length + 1);
    if (swapExtensionOffset != 0 && swapExtensionOffset + 3u <= length) {
        char twin[sizeof messageState.shellFileName];
        std::memcpy(twin, messageState.shellFileName, length + 1);
        std::memcpy(twin + swapExtensionOffset, "SWP", 3);
        if (fileExists(twin)) std::memcpy(messageState.shellFileName, twin, length + 1);
    }
    return messageState.shellFileName;
}

uint16_t isValidShellFile(const char* path) {
    int opened = path ? dosOpen(path, OPEN_READ) : -1;
    if (opened < 0) return 1;
    uint16_t handle = uint16_t(opened);
    bool device = getDeviceInfo(handle) & kernel::DEVICE_INFO_DEVICE;
    dosClose(handle);
    if (device) return 2;
    return enumerateResources(path, RESOURCE_KIND_STRINGS, catalogueVersionVisitor, nullptr) == 1
               ? 0
               : 3;
}

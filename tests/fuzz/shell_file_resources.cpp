// Fuzz target: a hostile shell file. The input is the whole file C:\SHELL.COM that COMSPEC
// names; the trailer walk, the shell-file test, the catalogue's load and every message of it,
// and both resident modules are read from it.
#include <cstddef>
#include <cstdint>

#include "dos/dos_call.h"
#include "fuzz_shell_machine.h"
#include "messages/messages.h"

namespace {

// Reads a little of each block the walk offers, as the loaders do.
int16_t readSomeOfBlock(uint16_t, uint16_t, uint32_t bodyLength, uint16_t handle, void*) {
    uint8_t buffer[64];
    uint16_t done = 0;
    dosRead(handle, buffer, uint16_t(bodyLength < sizeof buffer ? bodyLength : sizeof buffer), done);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startFuzzShell();
    writeFuzzFile(fuzzFolders().c + "/shell.com",
                  std::string(reinterpret_cast<const char*>(data), size));
    if (setjmp(fuzzShellEnd()) == 0) {
        freeStringsResource();
        heapFree(shell.shellPath);
        shell.shellPath = heapDuplicate("C:\\SHELL.COM");
        envStoreComspec(shell.shellPath);
        isValidShellFile("C:\\SHELL.COM");
        for (uint16_t kind : {RESOURCE_KIND_STRINGS, RESOURCE_KIND_MODULE, RESOURCE_KIND_INFO})
            enumerateOwnResources(kind, readSomeOfBlock, nullptr);
        if (loadStringsResource() != 0) {
            uint16_t count = stringsCount();
            for (uint32_t id = 0; id <= uint32_t(count) + 1 && id < 1024; ++id)
                heapFree(fetchMessage(uint16_t(id)));
        }
        freeStringsResource();
        loadResidentModule(false);
        loadResidentModule(true);
    }
    finishFuzzShell();
    return 0;
}

// DOS character output: 02h, 06h and 09h write through standard output (handle 1), so they
// follow redirection; a Ctrl-C waiting on the keyboard is noticed first where DOS checks.
#include <cstring>

#include "kernel/console/console.h"
#include "kernel/files/handles.h"

namespace kernel {

namespace {
constexpr int HOST_ERROR_FD = 2;
}  // namespace

void consoleWriteChar(uint8_t ch, bool checkBreak) {
    if (checkBreak && checkCtrlBreak(true)) return;
    // Unchecked output to the console must not meet the console device's own check either.
    SystemFile* out = fileOfHandle(1);
    if (!checkBreak && out && out->kind == FileKind::Device && out->device == DeviceId::Console &&
        (out->openMode & OPEN_ACCESS_MASK) != 0) {
        consoleOutput(out->hostFd, &ch, 1);
        return;
    }
    uint16_t done = 0;
    writeHandle(1, &ch, 1, done);
}

bool standardOutputIsScreen() {
    SystemFile* out = fileOfHandle(1);
    return out && out->kind == FileKind::Device && out->device == DeviceId::Console &&
           out->hostFd != HOST_ERROR_FD;
}

void consoleWriteString(const uint8_t* text) {
    if (checkCtrlBreak(true)) return;
    const void* end = std::memchr(text, '$', 0xFFFF);
    uint16_t length = end ? uint16_t(static_cast<const uint8_t*>(end) - text) : 0xFFFF;
    uint16_t done = 0;
    writeHandle(1, text, length, done);
}

}  // namespace kernel

// TYPE: writes text files (or devices) to standard output a piece at a time, up to the first
// Ctrl-Z of each.
#include <cstdint>

#include "dos/device_handles.h"
#include "dos/dos_call.h"
#include "dos/stream.h"
#include "messages/messages.h"
#include "options/options.h"
#include "shell/break.h"
#include "shell/commands.h"
#include "text/splitters.h"

namespace {

constexpr uint16_t TYPE_PIECE = 16 * 1024;
constexpr uint8_t CTRL_Z = 0x1A;

// Copies the file to standard output a piece at a time as text: up to the first Ctrl-Z, with a
// LF that has no CR before it written as CR LF (a text stream's read and write would do the
// same). A pending Ctrl-Break is looked at once a piece. A file is copied as long as it was
// when TYPE opened it, so that `TYPE F >> F` ends instead of growing F until the disk is full.
uint16_t typeFile(char* name) {
    Stream* file = openStreamByName(name, "rt");
    if (!file) {
        errorNamedFileNotFound(name);
        return 2;
    }
    streamFlush(standardOutput);
    uint32_t left = UINT32_MAX;
    if (!isDeviceHandle(file->handle)) {
        uint32_t end = 0, start = 0;
        if (dosSeek(file->handle, 2, 0, end) == 0 && dosSeek(file->handle, 0, 0, start) == 0)
            left = end;
    }
    uint8_t in[TYPE_PIECE], out[2 * TYPE_PIECE];
    bool afterCr = false;
    for (;;) {
        if (checkBreak(BREAK_COMMAND)) {
            closeStream(file);
            return 3;
        }
        uint16_t got = 0;
        uint16_t want = left < TYPE_PIECE ? uint16_t(left) : TYPE_PIECE;
        if (want == 0 || dosRead(file->handle, in, want, got) != 0 || got == 0) break;
        left -= got;
        uint16_t used = 0;
        bool ended = false;
        for (uint16_t i = 0; i < got; ++i) {
            uint8_t ch = in[i];
            if (ch == CTRL_Z) {
                ended = true;
                break;
            }
            if (ch == '\n' && !afterCr) out[used++] = '\r';
            out[used++] = ch;
            afterCr = ch == '\r';
        }
        uint16_t written = 0;
        if (used > 0 && (dosWrite(1, out, used, written) != 0 || written != used)) {
            // Written past the standard output stream, so its error is marked here: the line
            // reports output the disk could not take.
            standardOutput->error = true;
            break;
        }
        if (ended) break;
    }
    closeStream(file);
    return checkBreak(BREAK_COMMAND) ? 3 : 0;
}

}  // namespace

uint16_t commandType(char* arguments) {
    int count = 0, options = 0;
    ArgumentList list = scanCommandArguments(arguments, nullptr, count, options);
    if (!list) return 1;
    uint16_t status = 0;
    if (count == 0) {
        errorRequiredParameterMissing();
        status = 1;
    }
    for (int i = 0; i < count && status == 0; ++i) status = typeFile(list[i]);
    freeArgumentList(list);
    return status;
}

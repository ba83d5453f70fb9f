// The error report of the runtime library the file commands were written against: a DOS
// error becomes the library's error number and is printed as "subject: text". DEL prints it
// for a file it cannot delete, REN for a refused rename.
#include <cstdint>

#include "dos/stream.h"
#include "files/file_commands.h"
#include "kernel/devices/critical_error.h"

namespace {

struct RuntimeError {
    uint16_t dosError;
    const char* text;
};

// DOS errors by the runtime's error number they map to; anything else is an invalid argument.
constexpr RuntimeError RUNTIME_ERRORS[] = {
    {1, "Invalid argument"},
    {2, "No such file or directory"},
    {3, "No such file or directory"},
    {4, "Too many open files"},
    {5, "Permission denied"},
    {6, "Bad file number"},
    {8, "Not enough memory"},
    {15, "No such device"},
    {16, "Permission denied"},
    {17, "Cross-device link"},
    {18, "No such file or directory"},
    {19, "Permission denied"},   // write-protected disk
    {21, "Permission denied"},   // drive not ready, the question answered Ignore
    {32, "Permission denied"},
    {80, "File exists"},
    {83, "Permission denied"},   // a critical error answered Fail
};

}  // namespace

const char* runtimeErrorText(uint16_t dosError) {
    for (const RuntimeError& entry : RUNTIME_ERRORS)
        if (entry.dosError == dosError) return entry.text;
    return "Invalid argument";
}

void reportRuntimeError(const char* subject, uint16_t dosError) {
    if (kernel::shellWorkAborted()) return;   // Abort at a critical error: the command just ends
    streamPrintf(standardError, "%s: %s\n", subject, runtimeErrorText(dosError));
}

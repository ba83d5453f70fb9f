// The process state DOS keeps globally: the running PSP, the shell's PSP, the last exit code,
// and the version answer.
#include "kernel/process/process.h"

namespace kernel {

namespace {

uint16_t runningPsp = 0;
uint16_t bootPsp = 0;
uint16_t exitCode = 0;

}  // namespace

void getVersion(Registers& registers) {
    registers.ax = uint16_t(DOS_MINOR_VERSION << 8 | DOS_MAJOR_VERSION);
    registers.bx = uint16_t(OWN_KERNEL_OEM_ID << 8 | KERNEL_REVISION_MAJOR);
    registers.cx = uint16_t(KERNEL_REVISION_MINOR << 8 | KERNEL_REVISION_PATCH);
}

uint16_t currentPsp() { return runningPsp; }
void setCurrentPsp(uint16_t psp) { runningPsp = psp; }
uint16_t shellPsp() { return bootPsp; }
void setShellPsp(uint16_t psp) { bootPsp = psp; }

uint16_t lastExitCode() { return exitCode; }
void setLastExitCode(uint16_t codeAndKind) { exitCode = codeAndKind; }

}  // namespace kernel

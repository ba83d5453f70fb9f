// INT 21h process services: termination (00h, 31h, 4Ch), EXEC (4Bh), the exit code (4Dh),
// the current PSP (50h, 51h, 62h), child PSPs (55h), and the kernel-swap calls, which this
// kernel does not offer.
#include "kernel/dos_errors.h"
#include "kernel/process/exec.h"
#include "kernel/process/process.h"
#include "kernel/services/native_services.h"

namespace kernel {

namespace {

ExecParameters readExecParameters(uint16_t segment, uint16_t offset) {
    ExecParameters p;
    p.environment = readWord(segment, offset);
    p.commandTail = readFarPointer(segment, uint16_t(offset + 2));
    p.fcb1 = readFarPointer(segment, uint16_t(offset + 6));
    p.fcb2 = readFarPointer(segment, uint16_t(offset + 10));
    return p;
}

void terminate(Registers& r, uint8_t code, uint8_t kind, uint16_t residentParagraphs) {
    if (terminateProgram(code, kind, residentParagraphs)) return;
    // A program loaded with 4B01h ends back at its terminate address.
    endLoadedChild(code, kind, residentParagraphs, r);
}

void exec(Registers& r) {
    const char* path = dosString(r.ds, r.dx);
    switch (low(r.ax)) {
    case 0x00:   // load and execute
        answer(r, execProgram(path, readExecParameters(r.es, r.bx)));
        return;
    case 0x01: {   // load without executing
        FarPointer entry, stack;
        uint16_t parent = currentPsp();
        uint16_t error = loadProgram(path, readExecParameters(r.es, r.bx), entry, stack);
        if (!answer(r, error)) return;
        // The caller's stack and return address, for the child's end.
        writeWord(parent, 0x2E, r.sp);
        writeWord(parent, 0x30, r.ss);
        writeFarPointer(currentPsp(), PSP_INT22, {r.cs, r.ip});
        noteLoadedChild(currentPsp());
        writeFarPointer(r.es, uint16_t(r.bx + 0x0E), {stack.segment, stack.offset});
        writeFarPointer(r.es, uint16_t(r.bx + 0x12), {entry.segment, entry.offset});
        return;
    }
    case 0x03:   // load overlay
        answer(r, loadOverlay(path, readWord(r.es, r.bx), readWord(r.es, uint16_t(r.bx + 2))));
        return;
    case 0xFD:   // kernel-swap registration
    case 0xFE:   // kernel-swap query
    default:
        answer(r, ERROR_INVALID_FUNCTION);
        return;
    }
}

}  // namespace

void int21Process(Registers& r) {
    switch (high(r.ax)) {
    case 0x00:   // terminate program
        terminate(r, 0, EXIT_NORMAL, 0);
        return;
    case 0x31:   // terminate and stay resident, DX paragraphs
        terminate(r, low(r.ax), EXIT_RESIDENT, r.dx);
        return;
    case 0x4B:   // EXEC
        exec(r);
        return;
    case 0x4C:   // terminate with exit code
        terminate(r, low(r.ax), EXIT_NORMAL, 0);
        return;
    case 0x4D:   // exit code and kind of the last child
        r.ax = lastExitCode();
        setCarry(r, false);
        return;
    case 0x50:   // set current PSP
        setCurrentPsp(r.bx);
        return;
    case 0x51:   // get current PSP
    case 0x62:
        r.bx = currentPsp();
        return;
    case 0x55: {   // create child PSP at DX, memory top SI
        uint16_t parent = currentPsp();
        uint16_t paragraphs = r.si > r.dx ? uint16_t(r.si - r.dx) : 0x10;
        createPsp(r.dx, paragraphs, parent, readWord(parent, PSP_ENVIRONMENT),
                  hostAddress(parent, PSP_COMMAND_TAIL + 1), readByte(parent, PSP_COMMAND_TAIL),
                  true);
        setCurrentPsp(r.dx);
        setLow(r.ax, 0);
        return;
    }
    default:
        answer(r, ERROR_INVALID_FUNCTION);
        return;
    }
}

}  // namespace kernel

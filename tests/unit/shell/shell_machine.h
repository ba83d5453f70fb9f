// A booted machine for the shell's tests: the system library's fixture, and the shell's state
// started afresh as a new process of the shell has it.
#pragma once

#include "../dos/machine_fixture.h"
#include "shell/shell_state.h"

class ShellMachine : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        shell = Shell{};
    }
};

// A booted machine whose shell file (C:\SHELL.COM, named by COMSPEC) carries the built
// resource blocks, so that messages come from the real catalogue; and those blocks alone for
// fixtures that make a shell file of their own.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "messages/messages.h"
#include "messages/resources.h"
#include "shell/shell_state.h"
#include "shell_machine.h"

// The resource blocks the build appends to the shell; empty when they were not built.
inline std::string builtResourceBlocks() {
    std::ifstream in(KELVASH_BINARY_DIR "/messages/resources.bin", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CatalogueMachine : public ShellMachine {
protected:
    void SetUp() override {
        ShellMachine::SetUp();
        std::string blocks = builtResourceBlocks();
        ASSERT_FALSE(blocks.empty()) << "the resource blocks are built with the tests";
        writeHostFile("shell.com", std::string("\x7F" "ELF stand-in for the load image") + blocks);
        shell.shellPath = heapDuplicate("C:\\SHELL.COM");
        ASSERT_EQ(setEnvVariable("COMSPEC", "C:\\SHELL.COM"), 0);
    }
    void TearDown() override {
        freeStringsResource();
        MachineTest::TearDown();
    }
};

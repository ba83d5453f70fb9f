// What the message layer needs of the shell above it: the location dialog's answer and file,
// the break check of keyed questions and the shell's own file. The shell registers these at
// start-up (registerShellHooks), so nothing here includes the shell.
#pragma once

#include <cstddef>
#include <cstdint>

struct MessageShellHooks {
    // Reads one line typed as the answer to the location question (no prompt, no echo flag).
    void (*readAnswer)(char* buffer, size_t size) = nullptr;
    // Takes path as the shell's own file (COMSPEC follows it) when it is one.
    void (*adoptShellFile)(const char* path) = nullptr;
    // A Ctrl-C key was read at a question: counts as one break.
    void (*noteBreakKey)() = nullptr;
    // True when a pending break ends the running command.
    bool (*breakEndsCommand)() = nullptr;
    // The shell's own file as it was started (null before it is known) and the position of its
    // .SWP extension's first letter when started from the .SWP twin (else 0).
    const char* (*shellPath)() = nullptr;
    uint16_t (*swapExtensionOffset)() = nullptr;
};

// Unset hooks do nothing: no answer, no break, no file.
void setMessageShellHooks(const MessageShellHooks& hooks);
const MessageShellHooks& messageShellHooks();

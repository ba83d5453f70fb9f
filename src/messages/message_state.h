// The message layer's state: one record, every field with its start value, and its one
// instance. A forked secondary shell keeps it (the catalogue block is in the copied arena).
#pragma once

#include <cstdint>

constexpr unsigned SHELL_FILE_NAME_SIZE = 256;

struct MessageState {
    uint16_t catalogueSegment = 0;   // the loaded catalogue; 0: not loaded
    uint16_t messageCount = 0;
    bool loading = false;            // a load is under way: what it prints starts no other
    // The last answer of shellFileName: a copy, since COMSPEC's value moves with the
    // environment.
    char shellFileName[SHELL_FILE_NAME_SIZE] = {};
};

extern MessageState messageState;

// The interactive command-line editor: reads a keyboard line key by key with cursor movement,
// insert and overstrike, the F1/F3/F5 template, history recall and filename completion.
#pragma once

#include <cstddef>
#include <cstdint>

// A screen place, column and row both counted from 1.
struct ScreenPosition {
    uint8_t column = 1;
    uint8_t row = 1;
};

// Reads one line into buffer (size bytes with the NUL, so at most size - 2 characters) and
// returns when Enter is pressed, or when the keyboard input has ended. The line is
// NUL-terminated, without the Enter. Shows the prompt first when shell.echoOn is set; non-empty
// lines are added to the history.
void readCommandLine(char* buffer, size_t size);

// Moves the cursor to origin, blanks as many places as the line has characters, fills the
// buffer with zeros and puts the cursor back at origin.
void clearEditLine(char* buffer, size_t size, ScreenPosition origin);

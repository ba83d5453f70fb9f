// The command loop: one line per turn, from the running batch file or the keyboard, expanded
// and executed.
#pragma once

#include <cstddef>
#include <cstdint>

// firstLine (writable, or nullptr) is the first turn's line instead of a read one. With
// stopWhenNoBatchLine the loop returns as soon as no batch or FOR line is pending. Returns 0,
// or 1 when the line buffer cannot be had (message 17 printed).
uint16_t commandLoop(uint16_t stopWhenNoBatchLine, char* firstLine);

// Reads one keyboard line of at most size - 1 characters into buffer (NUL-terminated, no line
// end), showing the prompt first: the line editor (src/input/line_editor.cpp).
void readCommandLine(char* buffer, size_t size);

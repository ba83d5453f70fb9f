// The prompt shown before keyboard lines, echoed batch lines and traced commands: PROMPT's
// template with its $ codes.
#pragma once

#include <cstdint>

// Writes the prompt ("$P$G" when PROMPT is unset) on standard output, without a line end.
void showPrompt();
// Writes the template with its $ codes replaced on standard output.
void expandPrompt(const char* templateText);
// The current drive and directory of a drive (0 = current, 1 = A) as a new heap string, or
// null after message 80 (drive given) or 17 (current drive).
char* currentDirectoryReported(uint8_t drive);

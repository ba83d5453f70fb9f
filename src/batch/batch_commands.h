// Helpers of the batch control commands that their tests reach.
#pragma once

// Scans text with double quotes switching a quoted state; outside quotes it stops where
// pattern begins (a non-empty pattern) or at a delimiter (null pattern). The stop position,
// or the terminating NUL.
char* findComparisonEnd(char* text, const char* pattern);

// Runs text as a command line of its own without redirection (the enclosing line's applies):
// a copy in a full line buffer, since alias expansion may lengthen it.
void executeNestedLine(const char* text);

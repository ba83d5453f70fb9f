// Helpers of the batch control commands that their tests reach.
#pragma once

// Scans text with double quotes switching a quoted state; outside quotes it stops where
// pattern begins (a non-empty pattern) or at a delimiter (null pattern). The stop position,
// or the terminating NUL.
char* findComparisonEnd(char* text, const char* pattern);

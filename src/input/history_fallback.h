// TEMPORARY: the history functions of the context store, declared here until its own header
// exists; history_fallback.cpp gives weak stand-ins that the real ones replace at link time.
#pragma once

#include <cstdint>

// 1 with the entry at `relative` (-1 newest, -2 the one before ...) in buffer (at most
// size - 1 characters, NUL-terminated), 0 when there is none.
uint16_t getHistoryEntry(int16_t relative, char* buffer, uint16_t size);
void addHistoryEntry(const char* line);

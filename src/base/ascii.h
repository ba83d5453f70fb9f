// ASCII case, written once: command words, switches, drive letters and device names compare
// by it. Code-page letters above 7Fh have their own tables in the kernel's country data.
#pragma once

#include <cstdint>

constexpr char asciiUpper(char ch) { return ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch; }
constexpr uint8_t asciiUpper(uint8_t ch) { return ch >= 'a' && ch <= 'z' ? uint8_t(ch - 32) : ch; }

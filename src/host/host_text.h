// Host text at the edge of the machine: the host command line and --set values arrive as UTF-8
// and become code-page bytes before DOS sees them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Turns UTF-8 `text` into code page `codePage`. False when a character has no byte in that
// page or the text is not UTF-8; `problem` then says which character, for an error line.
bool utf8ToCodePage(std::string_view text, uint16_t codePage, std::string& converted,
                    std::string& problem);

// The characters of the built-in code pages, for the country data and the console.
#pragma once

#include <cstdint>

namespace kernel {

struct CodePageCharacters {
    uint16_t number;
    uint16_t upperHalf[128];   // Unicode of 80h-FFh
};

extern const CodePageCharacters CODE_PAGE_437;
extern const CodePageCharacters CODE_PAGE_850;

}  // namespace kernel

// UTF-8 to code page for the host command line: one character at a time, through the code
// page's own table, so that a character the page lacks is named rather than mangled.
#include "host/host_text.h"

#include <cstdio>

#include "kernel/country/codepage_tables.h"

namespace {

// Decodes one character at text[at]; returns its length, 0 when the bytes are not UTF-8.
size_t decodeUtf8(std::string_view text, size_t at, uint32_t& codePoint) {
    auto byte = [&](size_t i) { return uint8_t(text[i]); };
    uint8_t lead = byte(at);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3
                                 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        codePoint = codePoint << 6 | (byte(at + i) & 0x3F);
    }
    static constexpr uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < SMALLEST[length] || codePoint > 0x10FFFF) return 0;
    return length;
}

}  // namespace

bool utf8ToCodePage(std::string_view text, uint16_t codePage, std::string& converted,
                    std::string& problem) {
    const kernel::CodePageCharacters* page = kernel::findCodePage(codePage);
    converted.clear();
    for (size_t at = 0; at < text.size();) {
        uint32_t codePoint = 0;
        size_t length = decodeUtf8(text, at, codePoint);
        if (length == 0) {
            char line[64];
            std::snprintf(line, sizeof line, "byte %02Xh is not UTF-8", unsigned(uint8_t(text[at])));
            problem = line;
            return false;
        }
        int encoded = codePoint < 0x80 ? int(codePoint)
                      : page != nullptr ? kernel::encodeCharacter(*page, codePoint)
                                        : -1;
        if (encoded < 0) {
            char line[96];
            std::snprintf(line, sizeof line, "'%.*s' (U+%04X) has no character in code page %u",
                          int(length), text.data() + at, unsigned(codePoint), unsigned(codePage));
            problem = line;
            return false;
        }
        converted += char(encoded);
        at += length;
    }
    return true;
}

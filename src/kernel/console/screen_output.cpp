// Host output for the screen: bytes gathered in a buffer and written in one go, UTF-8 for a
// terminal, and how the characters of the code page look there.
#include <cstdio>

#include "base/host_io.h"
#include "kernel/console/video.h"
#include "kernel/country/country.h"

namespace kernel {
namespace {

// The PC's pictures for the control characters 01h-1Fh (alike in 437 and 850); 00h is blank.
constexpr uint16_t CONTROL_GLYPHS[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr uint16_t DELETE_GLYPH = 0x2302;

// --output=utf8: host outputs that are not terminals get UTF-8 too, in place of the DOS bytes.
bool utf8Output = false;

}  // namespace

void setUtf8Output(bool on) { utf8Output = on; }

void hostPutText(HostOutput& out, uint8_t ch) {
    if (ch >= 0x80 && utf8Output) hostPutUtf8(out, codePageToUnicode(ch));
    else hostPutByte(out, ch);
}

void hostFlush(HostOutput& out) {
    hostWriteAll(out.fd, out.bytes, out.used);
    out.used = 0;
}

void hostPut(HostOutput& out, const char* text, size_t length) {
    if (out.used + length > sizeof out.bytes) hostFlush(out);
    for (size_t i = 0; i < length; ++i) hostPutByte(out, uint8_t(text[i]));
}

void hostPutUtf8(HostOutput& out, uint32_t c) {
    char b[4];
    size_t n;
    if (c < 0x80) { b[0] = char(c); n = 1; }
    else if (c < 0x800) { b[0] = char(0xC0 | c >> 6); b[1] = char(0x80 | (c & 0x3F)); n = 2; }
    else if (c < 0x10000) {
        b[0] = char(0xE0 | c >> 12); b[1] = char(0x80 | ((c >> 6) & 0x3F));
        b[2] = char(0x80 | (c & 0x3F)); n = 3;
    } else {
        b[0] = char(0xF0 | c >> 18); b[1] = char(0x80 | ((c >> 12) & 0x3F));
        b[2] = char(0x80 | ((c >> 6) & 0x3F)); b[3] = char(0x80 | (c & 0x3F)); n = 4;
    }
    hostPut(out, b, n);
}

void hostPutSequence(HostOutput& out, const char* format, unsigned a, unsigned b) {
    char text[32];
    int n = std::snprintf(text, sizeof text, format, a, b);
    if (n > 0) hostPut(out, text, size_t(n));
}

uint32_t glyphOf(uint8_t ch) {
    uint32_t unicode = ch < 0x20 ? CONTROL_GLYPHS[ch] : ch == 0x7F ? DELETE_GLYPH
                                                                   : codePageToUnicode(ch);
    return unicode < 0x20 || unicode == 0xFFFD ? '?' : unicode;
}

}  // namespace kernel

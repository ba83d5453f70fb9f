// Terminal key decoding: the escape sequences terminals send for cursor, editing and function
// keys, with xterm's modifier parameter, become BIOS keys with their scan codes; UTF-8 becomes
// the active code page; ESC followed by a letter or digit is Alt with that key.
#include <array>
#include <cstdint>

#include "kernel/console/terminal.h"
#include "kernel/country/country.h"

namespace kernel {
namespace {

constexpr uint8_t ESC = 0x1B;

// Scan codes of the US keyboard for the characters 20h-7Eh (shifted and unshifted alike).
struct ScanRow {
    const char* characters;
    uint8_t scan;
};
constexpr ScanRow SCAN_ROWS[] = {
    {"1!", 0x02}, {"2@", 0x03}, {"3#", 0x04}, {"4$", 0x05}, {"5%", 0x06}, {"6^", 0x07},
    {"7&", 0x08}, {"8*", 0x09}, {"9(", 0x0A}, {"0)", 0x0B}, {"-_", 0x0C}, {"=+", 0x0D},
    {"qQ", 0x10}, {"wW", 0x11}, {"eE", 0x12}, {"rR", 0x13}, {"tT", 0x14}, {"yY", 0x15},
    {"uU", 0x16}, {"iI", 0x17}, {"oO", 0x18}, {"pP", 0x19}, {"[{", 0x1A}, {"]}", 0x1B},
    {"aA", 0x1E}, {"sS", 0x1F}, {"dD", 0x20}, {"fF", 0x21}, {"gG", 0x22}, {"hH", 0x23},
    {"jJ", 0x24}, {"kK", 0x25}, {"lL", 0x26}, {";:", 0x27}, {"'\"", 0x28}, {"`~", 0x29},
    {"\\|", 0x2B}, {"zZ", 0x2C}, {"xX", 0x2D}, {"cC", 0x2E}, {"vV", 0x2F}, {"bB", 0x30},
    {"nN", 0x31}, {"mM", 0x32}, {",<", 0x33}, {".>", 0x34}, {"/?", 0x35}, {" ", 0x39},
};

constexpr std::array<uint8_t, 128> makeScanTable() {
    std::array<uint8_t, 128> table{};
    for (const ScanRow& row : SCAN_ROWS)
        for (const char* c = row.characters; *c; ++c) table[uint8_t(*c)] = row.scan;
    // Control characters are Ctrl with their letter; a few have keys of their own.
    for (uint8_t ch = 1; ch <= 26; ++ch) table[ch] = table['a' + ch - 1];
    table[0x08] = 0x0E;   // Backspace
    table[0x09] = 0x0F;   // Tab
    table[0x0A] = 0x1C;   // Ctrl-Enter
    table[0x0D] = 0x1C;   // Enter
    table[0x1B] = 0x01;   // Esc
    table[0x1C] = 0x2B;   // Ctrl-backslash
    table[0x1D] = 0x1B;   // Ctrl-]
    table[0x1E] = 0x07;   // Ctrl-^
    table[0x1F] = 0x0C;   // Ctrl-_
    table[0x7F] = 0x0E;   // the Backspace of most terminals
    return table;
}
constexpr std::array<uint8_t, 128> SCAN_OF_CHARACTER = makeScanTable();

// The editing and function keys: scan codes alone, with Shift, with Ctrl, with Alt.
struct NamedKeyCodes {
    uint8_t plain, shift, ctrl, alt;
};
enum NamedKey : uint8_t { UP, DOWN, LEFT, RIGHT, HOME, END, PAGE_UP, PAGE_DOWN, INSERT, DELETE,
                         F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, NAMED_KEY_COUNT };
constexpr NamedKeyCodes NAMED_KEYS[] = {
    {0x48, 0x48, 0x8D, 0x98}, {0x50, 0x50, 0x91, 0xA0}, {0x4B, 0x4B, 0x73, 0x9B},
    {0x4D, 0x4D, 0x74, 0x9D}, {0x47, 0x47, 0x77, 0x97}, {0x4F, 0x4F, 0x75, 0x9F},
    {0x49, 0x49, 0x84, 0x99}, {0x51, 0x51, 0x76, 0xA1}, {0x52, 0x52, 0x92, 0xA2},
    {0x53, 0x53, 0x93, 0xA3},
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
};
static_assert(sizeof NAMED_KEYS / sizeof NAMED_KEYS[0] == NAMED_KEY_COUNT);

// CSI n ~ (VT220, xterm, tmux, linux console): n -> key.
struct TildeKey {
    uint8_t number;
    NamedKey key;
};
constexpr TildeKey TILDE_KEYS[] = {
    {1, HOME}, {2, INSERT}, {3, DELETE}, {4, END}, {5, PAGE_UP}, {6, PAGE_DOWN}, {7, HOME},
    {8, END}, {11, F1}, {12, F2}, {13, F3}, {14, F4}, {15, F5}, {17, F6}, {18, F7}, {19, F8},
    {20, F9}, {21, F10}, {23, F11}, {24, F12},
};

// CSI x and SS3 x (ESC O x): the final letter -> key.
struct LetterKey {
    char letter;
    NamedKey key;
};
constexpr LetterKey LETTER_KEYS[] = {
    {'A', UP}, {'B', DOWN}, {'C', RIGHT}, {'D', LEFT}, {'H', HOME}, {'F', END},
    {'P', F1}, {'Q', F2}, {'R', F3}, {'S', F4},
};

// Alt with a digit: the BIOS gives scan codes 78h-83h for 1-9, 0, - and =; with any other
// character the character's own scan code.
constexpr const char ALT_DIGITS[] = "1234567890-=";

uint16_t namedKey(NamedKey key, unsigned modifiers) {
    const NamedKeyCodes& k = NAMED_KEYS[key];
    // xterm's parameter is 1 + (1 shift | 2 alt | 4 ctrl); Ctrl wins over Alt over Shift.
    uint8_t scan = (modifiers & 4) ? k.ctrl : (modifiers & 2) ? k.alt : (modifiers & 1) ? k.shift
                                                                                       : k.plain;
    return uint16_t(scan << 8);
}

uint16_t altKey(uint8_t ch) {
    for (int i = 0; ALT_DIGITS[i]; ++i)
        if (ALT_DIGITS[i] == ch) return uint16_t((0x78 + i) << 8);
    if (ch > 0x20 && ch < 0x7F && SCAN_OF_CHARACTER[ch]) return uint16_t(SCAN_OF_CHARACTER[ch] << 8);
    return 0;
}

// CSI: ESC [ parameters intermediates final. Returns bytes used or 0 when incomplete.
uint32_t decodeCsi(std::span<const uint8_t> bytes, bool final, uint16_t& key) {
    key = 0;
    // linux console: ESC [ [ A..E are F1-F5.
    if (bytes.size() >= 3 && bytes[2] == '[') {
        if (bytes.size() < 4) return final ? 3 : 0;
        uint8_t c = bytes[3];
        if (c >= 'A' && c <= 'E') key = namedKey(NamedKey(F1 + (c - 'A')), 0);
        return 4;
    }
    unsigned parameters[4] = {};
    unsigned count = 0;
    bool any = false;
    for (size_t i = 2; i < bytes.size(); ++i) {
        uint8_t c = bytes[i];
        if (c >= '0' && c <= '9') {
            if (count < 4) parameters[count] = parameters[count] * 10 + (c - '0');
            any = true;
        } else if (c == ';') {
            ++count;
        } else if (c >= 0x20 && c <= 0x3F) {
            // other parameter or intermediate bytes: part of a sequence we do not know
        } else if (c >= 0x40 && c <= 0x7E) {
            unsigned modifiers = count >= 1 && parameters[1] > 1 ? parameters[1] - 1 : 0;
            if (c == '~') {
                for (const TildeKey& t : TILDE_KEYS)
                    if (any && t.number == parameters[0]) key = namedKey(t.key, modifiers);
            } else if (c == 'Z') {
                key = 0x0F00;   // Shift-Tab
            } else {
                for (const LetterKey& l : LETTER_KEYS)
                    if (l.letter == c) key = namedKey(l.key, modifiers);
            }
            return uint32_t(i + 1);
        } else {
            // Not a CSI byte: the sequence was cut off; drop what came so far.
            return uint32_t(i);
        }
    }
    return final ? uint32_t(bytes.size()) : 0;
}

uint32_t decodeUtf8(std::span<const uint8_t> bytes, bool final, uint16_t& key) {
    key = 0;
    uint8_t lead = bytes[0];
    uint32_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1) return 1;   // a stray continuation byte
    if (bytes.size() < length) {
        for (size_t i = 1; i < bytes.size(); ++i)
            if ((bytes[i] & 0xC0) != 0x80) return uint32_t(i);
        return final ? uint32_t(bytes.size()) : 0;
    }
    uint32_t codePoint = lead & (0x7F >> length);
    for (uint32_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return i;
        codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
    }
    int ch = unicodeToCodePage(codePoint);
    if (ch > 0 && ch <= 0xFF) key = uint16_t(ch);   // no scan code for these
    return length;
}

}  // namespace

uint16_t biosKeyOfCharacter(uint8_t ch) {
    if (ch == 0) return 0x0300;   // Ctrl-@ (Ctrl-2)
    if (ch == 0x7F) return 0x0E08;
    uint8_t scan = ch < 0x80 ? SCAN_OF_CHARACTER[ch] : 0;
    return uint16_t(scan << 8 | ch);
}

uint32_t decodeTerminalKey(std::span<const uint8_t> bytes, bool final, uint16_t& key) {
    key = 0;
    if (bytes.empty()) return 0;
    uint8_t first = bytes[0];
    if (first >= 0x80) return decodeUtf8(bytes, final, key);
    if (first != ESC) {
        key = biosKeyOfCharacter(first);
        return 1;
    }
    if (bytes.size() == 1) {
        if (!final) return 0;
        key = biosKeyOfCharacter(ESC);
        return 1;
    }
    uint8_t second = bytes[1];
    if (second == '[') {
        if (bytes.size() == 2 && final) {
            key = altKey('[');
            return 2;
        }
        return decodeCsi(bytes, final, key);
    }
    if (second == 'O') {
        if (bytes.size() == 2) {
            if (!final) return 0;
            key = altKey('O');
            return 2;
        }
        uint8_t c = bytes[2];
        for (const LetterKey& l : LETTER_KEYS)
            if (l.letter == c) key = namedKey(l.key, 0);
        return 3;
    }
    if (second == ESC) {   // Esc pressed twice: the first one stands alone
        key = biosKeyOfCharacter(ESC);
        return 1;
    }
    if (uint16_t alt = altKey(second)) {
        key = alt;
        return 2;
    }
    key = biosKeyOfCharacter(ESC);   // Esc, then the character as a key of its own
    return 1;
}

}  // namespace kernel

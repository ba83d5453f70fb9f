// 8.3 name parsing, matching and the short-name (alias) assignment for host entries.
#include "kernel/files/names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "kernel/country/country.h"

namespace kernel {

namespace {

constexpr std::string_view PUNCTUATION = "!#$%&'()-@^_`{}~";

void blank(ShortName& name) { std::memset(name.text, ' ', sizeof name.text); }

// Decodes one UTF-8 character at `i`; -1 for a malformed sequence (one byte is consumed).
int32_t nextCodePoint(std::string_view text, size_t& i) {
    uint8_t lead = uint8_t(text[i++]);
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || lead > 0xF4) return -1;
    int32_t value = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (uint8_t(text[i]) & 0xC0) != 0x80) return -1;
        value = (value << 6) | (uint8_t(text[i++]) & 0x3F);
    }
    return value;
}

// A host character in the active code page, upper-cased; -1 when it has none.
int dosCharacter(int32_t codePoint) {
    if (codePoint < 0) return -1;
    int ch = codePoint < 0x80 ? codePoint : unicodeToCodePage(uint32_t(codePoint));
    return ch < 0 ? -1 : upcase(uint8_t(ch));
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The host name as it stands, when it is a valid 8.3 name in the active code page.
bool naturalShortName(std::string_view host, ShortName& out) {
    blank(out);
    size_t i = 0, length = 0;
    bool inExtension = false;
    while (i < host.size()) {
        int ch = dosCharacter(nextCodePoint(host, i));
        if (ch == '.') {
            if (inExtension || length == 0) return false;
            inExtension = true;
            length = 0;
            continue;
        }
        if (ch < 0 || !isDosNameCharacter(uint8_t(ch))) return false;
        if (length == (inExtension ? 3u : 8u)) return false;
        out.text[(inExtension ? 8 : 0) + length++] = char(ch);
    }
    return length > 0;   // "NAME." is not a name DOS can show as it stands
}

// Characters of one part of an alias: blanks and dots dropped, others made valid.
size_t aliasPart(std::string_view part, char* out, size_t room) {
    size_t i = 0, length = 0;
    while (i < part.size() && length < room) {
        int32_t cp = nextCodePoint(part, i);
        if (cp == ' ' || cp == '.') continue;
        int ch = dosCharacter(cp);
        out[length++] = ch >= 0 && isDosNameCharacter(uint8_t(ch)) ? char(ch) : '_';
    }
    return length;
}

}  // namespace

bool isDosNameCharacter(uint8_t ch) {
    if (ch >= 0x80) return true;
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
        return true;
    return ch != 0 && PUNCTUATION.find(char(ch)) != std::string_view::npos;
}

bool parseComponent(std::string_view component, bool wildcards, ShortName& result) {
    ShortName name;
    blank(name);
    if (component == "." || component == "..") {
        std::memcpy(name.text, component.data(), component.size());
        result = name;
        return true;
    }
    size_t position = 0, limit = 8, base = 0;
    bool inExtension = false, filled = false;
    for (char c : component) {
        uint8_t ch = upcase(uint8_t(c));
        if (ch == '.') {
            if (inExtension || (position == 0 && !filled)) return false;
            inExtension = true;
            base = 8;
            limit = 3;
            position = 0;
            filled = false;
            continue;
        }
        if (ch == '*' || ch == '?') {
            if (!wildcards) return false;
        } else if (!isDosNameCharacter(ch)) {
            return false;
        }
        if (filled) continue;           // after '*' the rest of the part is ignored
        if (ch == '*') {
            while (position < limit) name.text[base + position++] = '?';
            filled = true;
            continue;
        }
        if (position < limit) name.text[base + position++] = char(ch);   // DOS cuts, silently
    }
    if (name.text[0] == ' ') return false;
    result = name;
    return true;
}

bool hasWildcards(const ShortName& name) {
    return std::memchr(name.text, '?', sizeof name.text) != nullptr;
}

bool isDotEntry(const ShortName& name) { return name.text[0] == '.'; }

size_t formatShortName(const ShortName& name, char* out) {
    size_t length = 0;
    for (int i = 0; i < 8 && name.text[i] != ' '; ++i) out[length++] = name.text[i];
    if (name.text[8] != ' ') {
        out[length++] = '.';
        for (int i = 8; i < 11 && name.text[i] != ' '; ++i) out[length++] = name.text[i];
    }
    out[length] = 0;
    return length;
}

bool matchesPattern(const ShortName& pattern, const ShortName& name) {
    for (size_t i = 0; i < sizeof pattern.text; ++i)
        if (pattern.text[i] != '?' && pattern.text[i] != name.text[i]) return false;
    return true;
}

std::string newHostName(const ShortName& name) {
    char text[13];
    formatShortName(name, text);
    std::string host;
    for (const char* p = text; *p; ++p) {
        uint8_t ch = uint8_t(*p);
        if (ch >= 'A' && ch <= 'Z') host += char(ch - 'A' + 'a');
        else if (ch < 0x80) host += char(ch);
        else appendUtf8(host, lowerCaseCodePoint(codePageToUnicode(ch)));
    }
    return host;
}

bool isLongNameText(std::string_view text) {
    if (text.empty() || text.size() > 255) return false;
    bool onlyDotsAndBlanks = true;
    for (char c : text) {
        uint8_t ch = uint8_t(c);
        if (ch < 0x20 || std::string_view("\\/:*?\"<>|").find(char(ch)) != std::string_view::npos)
            return false;
        if (ch != '.' && ch != ' ') onlyDotsAndBlanks = false;
    }
    return !onlyDotsAndBlanks;
}

std::string hostNameOfText(std::string_view text) {
    std::string host;
    for (char c : text) appendUtf8(host, codePageToUnicode(uint8_t(c)));
    return host;
}

bool textOfHostName(std::string_view host, std::string& text) {
    text.clear();
    for (size_t i = 0; i < host.size();) {
        int32_t cp = nextCodePoint(host, i);
        int ch = cp < 0 ? -1 : cp < 0x80 ? cp : unicodeToCodePage(uint32_t(cp));
        if (ch < 0) return false;
        text += char(ch);
    }
    return true;
}

bool hostNameMatches(std::string_view host, std::string_view text) {
    size_t i = 0, k = 0;
    while (i < host.size() && k < text.size()) {
        int ch = dosCharacter(nextCodePoint(host, i));
        if (ch < 0 || uint8_t(ch) != upcase(uint8_t(text[k++]))) return false;
    }
    return i == host.size() && k == text.size();
}

namespace {

// Where the search for a free number starts, per alias stem (base and extension before the
// number is put in): every lower number was found taken, and within one assignment a taken
// name stays taken, so the next search of the same stem can start there.
using NextAliasNumbers = std::unordered_map<std::string, uint32_t>;

// The alias BASE~N.EXT of `host` with the lowest N that `free` accepts.
template <typename Free>
void chooseAlias(std::string_view host, ShortName& alias, NextAliasNumbers& next, Free free) {
    while (!host.empty() && host.front() == '.') host.remove_prefix(1);
    size_t dot = host.rfind('.');
    std::string_view basePart = dot == std::string_view::npos ? host : host.substr(0, dot);
    std::string_view extPart =
        dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
    char base[8], ext[3];
    size_t baseLength = aliasPart(basePart, base, 8);
    size_t extLength = aliasPart(extPart, ext, 3);
    if (baseLength == 0) base[baseLength++] = '_';
    std::string stem(base, baseLength);
    stem += '.';
    stem.append(ext, extLength);
    uint32_t& start = next[stem];
    if (start == 0) start = 1;
    for (uint32_t n = start;; ++n) {
        char suffix[12];
        int suffixLength = std::snprintf(suffix, sizeof suffix, "~%u", n);
        size_t keep = std::min(baseLength, size_t(8 - suffixLength));
        blank(alias);
        std::memcpy(alias.text, base, keep);
        std::memcpy(alias.text + keep, suffix, size_t(suffixLength));
        std::memcpy(alias.text + 8, ext, extLength);
        if (free(alias)) {
            start = n + 1;
            return;
        }
    }
}

// Gives `host` the name `name` in the memory; a gone entry that held the name loses it.
void remember(RememberedNames& memory, const std::string& host, const ShortName& name,
              bool alias) {
    std::string key(name.key());
    auto holder = memory.hostByName.find(key);
    if (holder != memory.hostByName.end() && holder->second != host)
        memory.byHost.erase(holder->second);
    auto old = memory.byHost.find(host);
    if (old != memory.byHost.end()) memory.hostByName.erase(std::string(old->second.name.key()));
    memory.byHost[host] = RememberedNames::Shown{name, alias};
    memory.hostByName[std::move(key)] = host;
}

// Drops the entries that are gone, except aliases, which stay reserved.
void forgetGoneNames(RememberedNames& memory, std::span<const std::string> sortedHostNames) {
    for (auto it = memory.byHost.begin(); it != memory.byHost.end();) {
        if (it->second.alias ||
            std::binary_search(sortedHostNames.begin(), sortedHostNames.end(), it->first)) {
            ++it;
            continue;
        }
        memory.hostByName.erase(std::string(it->second.name.key()));
        it = memory.byHost.erase(it);
    }
}

// Never destroyed: freeing a big folder's names one by one at exit is work for nothing.
std::unordered_map<std::string, RememberedNames>& directoryMemories =
    *new std::unordered_map<std::string, RememberedNames>;

}  // namespace

void assignShortNames(std::span<const std::string> sortedHostNames, std::span<ShortName> out) {
    RememberedNames memory;
    assignShortNames(sortedHostNames, out, memory);
}

void assignShortNames(std::span<const std::string> sortedHostNames, std::span<ShortName> out,
                      RememberedNames& memory) {
    if (memory.codePage != activeCodePage()) {
        memory = RememberedNames{};
        memory.codePage = activeCodePage();
    }
    forgetGoneNames(memory, sortedHostNames);
    std::unordered_set<std::string_view> taken;
    taken.reserve(sortedHostNames.size() * 2);
    std::vector<bool> named(sortedHostNames.size(), false);
    // Names shown before come first, so that no newcomer can take one of them.
    for (size_t i = 0; i < sortedHostNames.size(); ++i) {
        auto it = memory.byHost.find(sortedHostNames[i]);
        if (it == memory.byHost.end()) continue;
        out[i] = it->second.name;
        named[i] = taken.insert(out[i].key()).second;
    }
    // Then newcomers whose host name is a valid 8.3 name, in host-name order.
    for (size_t i = 0; i < sortedHostNames.size(); ++i) {
        if (named[i] || !naturalShortName(sortedHostNames[i], out[i])) continue;
        if (!taken.insert(out[i].key()).second) continue;
        named[i] = true;
        remember(memory, sortedHostNames[i], out[i], false);
    }
    // The rest get aliases, skipping the numbers reserved by entries that are gone.
    NextAliasNumbers next;
    std::string key;
    for (size_t i = 0; i < sortedHostNames.size(); ++i) {
        if (named[i]) continue;
        chooseAlias(sortedHostNames[i], out[i], next, [&](const ShortName& alias) {
            key.assign(alias.key());
            if (memory.hostByName.count(key)) return false;
            return taken.insert(alias.key()).second;
        });
        remember(memory, sortedHostNames[i], out[i], true);
    }
}

RememberedNames& rememberedNames(const std::string& directoryKey) {
    return directoryMemories[directoryKey];
}

void forgetRememberedNames() { directoryMemories.clear(); }

}  // namespace kernel

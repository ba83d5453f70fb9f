// Build tool: turns the catalogue source into the catalogue block and appends the shell's four
// resource blocks (information, full and minimal resident modules, catalogue) to a linked
// program, each body followed by its 16-byte trailer.
//
//   resource_tool blocks CATALOGUE.txt FULL.bin MINIMAL.bin OUTPUT   writes the four blocks
//   resource_tool names CATALOGUE.txt HEADER                         writes the message names
//   resource_tool append PROGRAM BLOCKS                              appends them to PROGRAM
//
// Catalogue source: "## ..." lines are comments; an entry is a message number and its name
// followed by one or more double-quoted strings, continued on following lines, joined without
// separators. Numbers may be left out; such a message has no text. Escapes inside the
// strings: \n \r \t \a \" \\ \xNN.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The index of 4-byte entries and the texts share one 64 KB segment.
constexpr unsigned NUMBER_LIMIT = 0x4000;
constexpr char COOKIE[8] = {'K', 'E', 'L', 'V', 'A', 'S', 'H', ' '};
constexpr char MAGIC[22] = "Norvane STRINGS v3\r\n\x1a";
constexpr uint8_t INFORMATION[16] = {0x01, 0x02, 0x46, 0x01, 0x02, 0x04, 0x4C, 0x02,
                                     0x01, 0x00, 0x06, 0x02, 0x00, 0x01, 0x00, 0x00};

using Bytes = std::vector<uint8_t>;

// One catalogue entry; an absent number has no name and no text.
struct Message {
    std::string name;
    std::optional<std::string> text;
};

bool readFile(const char* path, Bytes& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool writeFile(const char* path, const Bytes& bytes, bool append) {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

void putWord(Bytes& bytes, uint32_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

void appendBlock(Bytes& out, const Bytes& body, uint16_t kind, uint16_t version) {
    out.insert(out.end(), body.begin(), body.end());
    uint32_t length = uint32_t(body.size());
    putWord(out, length & 0xFFFF);
    putWord(out, length >> 16);
    putWord(out, kind);
    putWord(out, version);
    out.insert(out.end(), COOKIE, COOKIE + 8);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Parser {
    const char* file;
    unsigned line = 0;
    bool failed = false;

    void fail(const std::string& why) {
        std::fprintf(stderr, "%s:%u: %s\n", file, line, why.c_str());
        failed = true;
    }

    // Appends the quoted strings of `text` from `position` to `out`; false on a syntax error.
    bool strings(const std::string& text, size_t position, std::string& out) {
        while (position < text.size()) {
            char c = text[position];
            if (c == ' ' || c == '\t') { ++position; continue; }
            if (c != '"') { fail("expected a quoted string"); return false; }
            ++position;
            for (;;) {
                if (position >= text.size()) { fail("unterminated string"); return false; }
                c = text[position++];
                if (c == '"') break;
                if (c != '\\') { out += c; continue; }
                if (position >= text.size()) { fail("escape at the line end"); return false; }
                c = text[position++];
                switch (c) {
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    case 'a': out += '\a'; break;
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case 'x': {
                        int high = position < text.size() ? hexDigit(text[position]) : -1;
                        int low = position + 1 < text.size() ? hexDigit(text[position + 1]) : -1;
                        if (high < 0 || low < 0) { fail("bad \\x escape"); return false; }
                        out += char(high * 16 + low);
                        position += 2;
                        break;
                    }
                    default: fail(std::string("unknown escape \\") + c); return false;
                }
            }
        }
        return true;
    }
};

bool isNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

bool parseCatalogue(const char* path, std::vector<Message>& messages) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", path);
        return false;
    }
    Parser parser{path};
    messages.clear();
    int current = -1;
    std::string text;
    while (std::getline(in, text)) {
        ++parser.line;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text.compare(first, 2, "##") == 0) continue;
        if (text[first] == '"') {
            if (current < 0) { parser.fail("string without a message number"); continue; }
            parser.strings(text, first, *messages[current].text);
            continue;
        }
        size_t end = first;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end == first) { parser.fail("expected a message number"); continue; }
        unsigned number = unsigned(std::stoul(text.substr(first, end - first)));
        if (number >= NUMBER_LIMIT) { parser.fail("message number out of range"); continue; }
        if (number < messages.size() && messages[number].text) {
            parser.fail("message given twice");
            continue;
        }
        size_t nameStart = text.find_first_not_of(" \t", end);
        size_t nameEnd = nameStart;
        while (nameEnd < text.size() && isNameChar(text[nameEnd])) ++nameEnd;
        if (nameStart == end || nameEnd == nameStart || text[nameStart] < 'A' ||
            text[nameStart] > 'Z') {
            parser.fail("expected the message's name (A-Z, 0-9, _) after its number");
            continue;
        }
        std::string name = text.substr(nameStart, nameEnd - nameStart);
        bool taken = false;
        for (const Message& other : messages) taken = taken || other.name == name;
        if (taken) { parser.fail("message name " + name + " given twice"); continue; }
        if (messages.size() <= number) messages.resize(number + 1);
        current = int(number);
        messages[number].name = name;
        messages[number].text = std::string();
        parser.strings(text, nameEnd, *messages[number].text);
    }
    if (messages.empty()) parser.fail("no messages");
    return !parser.failed;
}

// The catalogue body: magic, count, text size, index, texts in id order.
// An absent number gets offset and size 0, which the shell reads as a message without text.
bool buildCatalogue(const std::vector<Message>& messages, Bytes& body) {
    Bytes texts;
    Bytes index;
    for (const Message& message : messages) {
        if (!message.text) {
            putWord(index, 0);
            putWord(index, 0);
            continue;
        }
        putWord(index, uint32_t(texts.size()));
        putWord(index, uint32_t(message.text->size() + 1));
        texts.insert(texts.end(), message.text->begin(), message.text->end());
        texts.push_back(0);
    }
    if (4 * messages.size() + texts.size() > 0xFFFF) {
        std::fprintf(stderr, "the catalogue is larger than 64 KB\n");
        return false;
    }
    body.assign(MAGIC, MAGIC + sizeof MAGIC);
    putWord(body, uint32_t(messages.size()));
    putWord(body, uint32_t(texts.size()));
    body.insert(body.end(), index.begin(), index.end());
    body.insert(body.end(), texts.begin(), texts.end());
    return true;
}

// The length of `program` without the resource blocks already behind it, so that appending
// twice leaves one set.
size_t loadImageLength(const Bytes& program) {
    size_t end = program.size();
    while (end >= 16 && std::memcmp(&program[end - 8], COOKIE, 8) == 0) {
        uint32_t length = program[end - 16] | program[end - 15] << 8 | program[end - 14] << 16 |
                          uint32_t(program[end - 13]) << 24;
        if (end - 16 < length) break;
        end -= 16 + length;
    }
    return end;
}

// The header of message names: MSG_NAME = number for every entry, and MESSAGE_COUNT, one past
// the highest number. Rewritten only when it changes, so that a new text recompiles nothing.
int names(const char* cataloguePath, const char* headerPath) {
    std::vector<Message> messages;
    if (!parseCatalogue(cataloguePath, messages)) return 1;
    std::ostringstream out;
    out << "// Generated by resource_tool from the message catalogue; do not edit.\n"
           "// Every message's number by its name, and the number of message slots.\n"
           "#pragma once\n\n#include <cstdint>\n\n";
    for (size_t number = 0; number < messages.size(); ++number) {
        if (messages[number].text)
            out << "constexpr uint16_t MSG_" << messages[number].name << " = " << number << ";\n";
    }
    out << "\nconstexpr uint16_t MESSAGE_COUNT = " << messages.size() << ";\n";
    std::string header = out.str();
    Bytes old;
    if (readFile(headerPath, old) && std::string(old.begin(), old.end()) == header) return 0;
    if (!writeFile(headerPath, Bytes(header.begin(), header.end()), false)) {
        std::fprintf(stderr, "%s: cannot be written\n", headerPath);
        return 1;
    }
    return 0;
}

int blocks(const char* cataloguePath, const char* fullPath, const char* minimalPath,
           const char* outputPath) {
    std::vector<Message> messages;
    Bytes catalogue, full, minimal;
    if (!parseCatalogue(cataloguePath, messages) || !buildCatalogue(messages, catalogue))
        return 1;
    if (!readFile(fullPath, full) || !readFile(minimalPath, minimal)) {
        std::fprintf(stderr, "the resident modules cannot be read\n");
        return 1;
    }
    Bytes out;
    appendBlock(out, Bytes(INFORMATION, INFORMATION + sizeof INFORMATION), 2, 0);
    appendBlock(out, full, 1, 3);
    appendBlock(out, minimal, 1, 0);
    appendBlock(out, catalogue, 0, 3);
    if (!writeFile(outputPath, out, false)) {
        std::fprintf(stderr, "%s: cannot be written\n", outputPath);
        return 1;
    }
    return 0;
}

int append(const char* programPath, const char* blocksPath) {
    Bytes program, resources;
    if (!readFile(programPath, program) || !readFile(blocksPath, resources)) {
        std::fprintf(stderr, "%s or %s cannot be read\n", programPath, blocksPath);
        return 1;
    }
    program.resize(loadImageLength(program));
    program.insert(program.end(), resources.begin(), resources.end());
    if (!writeFile(programPath, program, false)) {
        std::fprintf(stderr, "%s: cannot be written\n", programPath);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "blocks") == 0)
        return blocks(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 4 && std::strcmp(argv[1], "names") == 0) return names(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "append") == 0) return append(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: resource_tool blocks CATALOGUE FULL MINIMAL OUTPUT\n"
                 "       resource_tool names CATALOGUE HEADER\n"
                 "       resource_tool append PROGRAM BLOCKS\n");
    return 2;
}

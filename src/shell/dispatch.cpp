// Dispatch of one stage: the command name, installed command extensions (INT 2Fh AEh), the
// internal command table, and the hand-over to external execution.
#include "shell/dispatch.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "dos/country_info.h"
#include "dos/dos_call.h"
#include "dos/dos_memory.h"
#include "dos/far_memory.h"
#include "dos/heap.h"
#include "messages/messages.h"
#include "shell/external.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "text/splitters.h"

namespace {

// The table in the list's order (visible: ? lists the names in it). A second name takes the
// flags and help of its command's row.
#define COMMAND_ROW_CONSTANT(name, handler, flags, help) \
    constexpr CommandEntry ROW_OF_##handler = {name, flags, handler, help};
#define NO_ROW_CONSTANT(name, handler)
FOR_EACH_COMMAND(COMMAND_ROW_CONSTANT, NO_ROW_CONSTANT)

#define COMMAND_ROW(name, handler, flags, help) ROW_OF_##handler,
#define SECOND_NAME_ROW(name, handler) \
    CommandEntry{name, ROW_OF_##handler.flags, handler, ROW_OF_##handler.help},
constexpr CommandEntry COMMAND_TABLE[] = {FOR_EACH_COMMAND(COMMAND_ROW, SECOND_NAME_ROW)};
#undef COMMAND_ROW_CONSTANT
#undef NO_ROW_CONSTANT
#undef COMMAND_ROW
#undef SECOND_NAME_ROW
static_assert(std::size(COMMAND_TABLE) == COMMAND_COUNT);

constexpr size_t EXCHANGE_SIZE = 256;

// The exchange buffers for installed commands: a header of two bytes, then 256 bytes, for the
// name and for the line, in DOS memory so that a program hooking INT 2Fh can reach them.
constexpr uint16_t EXCHANGE_NAME = 0;
constexpr uint16_t EXCHANGE_LINE = EXCHANGE_NAME + 2 + EXCHANGE_SIZE;
constexpr uint16_t EXCHANGE_BYTES = EXCHANGE_LINE + 2 + EXCHANGE_SIZE;

uint16_t exchangeSegment() {
    ProcessResources& process = shell.process;
    if (!process.exchangeTried) {
        process.exchangeTried = true;
        process.exchangeSegment =
            allocateDosMemory(bytesToParagraphs(EXCHANGE_BYTES), ALLOC_KEEP_STRATEGY);
    }
    return process.exchangeSegment;
}

// Offers the command to installed extensions. True when one has run it. name and line (each
// EXCHANGE_SIZE bytes) come back as the extensions left them.
bool askInstalledCommand(char* name, char* line) {
    uint16_t segment = exchangeSegment();
    if (segment == 0) return false;
    using kernel::readByte;
    using kernel::writeByte;
    const uint16_t n = EXCHANGE_NAME + 2;   // N[0]
    const uint16_t l = EXCHANGE_LINE + 2;   // L[0]
    size_t nameLength = std::strlen(name);
    size_t lineLength = std::strlen(line);

    writeByte(segment, n - 2, 0xFF);
    writeByte(segment, n - 1, uint8_t(nameLength));
    farFromNear({segment, n}, name, uint16_t(nameLength));
    farMemSet({segment, uint16_t(n + nameLength)}, ' ', uint16_t(255 - nameLength));
    writeByte(segment, n + 255, 0);
    writeByte(segment, l - 2, 0xFF);
    writeByte(segment, l - 1, uint8_t(lineLength));
    farFromNear({segment, l}, line, uint16_t(lineLength));
    writeByte(segment, uint16_t(l + lineLength), '\r');
    writeByte(segment, uint16_t(l + lineLength + 1), 0);
    writeByte(segment, l + 255, 0);

    Registers registers;
    registers.ax = 0xAE00;
    registers.dx = 0xFFFF;
    registers.cx = uint16_t(-int(lineLength));
    registers.bx = l - 2;
    registers.si = n - 1;
    registers.di = 0;
    registers.ds = registers.es = segment;
    multiplexCall(registers);
    bool done = false;
    if (kernel::low(registers.ax) == 0xFF) {
        registers.ax = 0xAE01;
        multiplexCall(registers);
        forgetCountryInfo();
        done = readByte(segment, n - 1) == 0;
    }
    if (readByte(segment, l - 2) != 0xFF || readByte(segment, l + 255) != 0)
        abandonShell(5);   // an extension overran the buffers: nothing here can be trusted
    if (done) return true;

    size_t newLength = readByte(segment, n - 1);
    nearFromFar(name, {segment, n}, uint16_t(newLength));
    name[newLength] = '\0';
    while (newLength > 0 && isBlankSpace(name[newLength - 1])) name[--newLength] = '\0';
    nearFromFar(line, {segment, l}, 255);
    line[255] = '\0';
    if (char* cr = std::strchr(line, '\r')) *cr = '\0';
    return false;
}

}  // namespace

std::span<const CommandEntry> commandTable() { return COMMAND_TABLE; }

const CommandEntry* findCommand(const char* name) {
    for (const CommandEntry& entry : COMMAND_TABLE)
        if (entry.name[0] == name[0] && std::strcmp(entry.name, name) == 0) return &entry;
    return nullptr;
}

uint16_t dispatchCommand(const char* stage) {
    stage = skipDelimiters(stage);
    if (std::strlen(stage) > STAGE_LIMIT) {
        errorLineTooLong();
        return 1;
    }
    char line[EXCHANGE_SIZE];
    char name[EXCHANGE_SIZE];
    std::strcpy(line, stage);
    if (line[0] == '\0') return 0;

    size_t nameLength = 0;
    while (line[nameLength] != '"' && line[nameLength] != '\0' && isFileNameChar(line[nameLength])) {
        name[nameLength] = asciiUpper(line[nameLength]);
        ++nameLength;
    }
    name[nameLength] = '\0';
    char* stop = line + nameLength;
    if (*stop == '"') {   // a first word with a quote in it is always a program, taken whole
        name[0] = '\0';
        stop = line;
    }

    if (name[0] != '\0') {
        // The extension may rewrite both, the name and the line: the arguments then start after
        // the name it handed back.
        if (askInstalledCommand(name, line)) return 1;
        stop = line + std::min(std::strlen(name), std::strlen(line));
    }

    const CommandEntry* entry = name[0] != '\0' ? findCommand(name) : nullptr;
    if (entry != nullptr) {
        char* arguments = stop;
        uint16_t kind = entry->flags & (COMMAND_FLAG_RAW_TEXT | COMMAND_FLAG_PATH_SUFFIX);
        bool pathSuffix = kind == COMMAND_FLAG_PATH_SUFFIX &&
                          (*stop == '\\' || *stop == '.' || *stop == ':');
        if (kind != COMMAND_FLAG_RAW_TEXT && !pathSuffix) {
            if (isDelimiter(*stop)) arguments = skipDelimiters(stop);
            else if (*stop != '\0' && *stop != '/') {
                errorSyntax(nullptr);
                return 1;
            }
        }
        shell.currentHelpMessage = entry->help;
        const char* options = skipDelimiters(arguments);
        if (options[0] == '/' && options[1] == '?') {
            printHelpText(entry->help);
            return 0;
        }
        return entry->handler(arguments);
    }

    // A program: only the leading run of name characters is upper-cased (c:\dos\x -> C:\dos\x).
    char program[EXCHANGE_SIZE + EXCHANGE_SIZE];
    size_t length = std::strlen(name);
    std::memcpy(program, name, length);
    std::strcpy(program + length, stop);
    char* end = wordEnd(program);
    char* typed = copyUnquoted(program, end);
    if (typed == nullptr) {
        errorOutOfMemory();
        return 1;
    }
    uint16_t status = runExternalCommand(typed, end);
    heapFree(typed);
    return status;
}

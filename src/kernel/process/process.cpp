// Building PSPs, and the shell's own process that boot creates (its PSP and environment
// block in the arena).
#include "kernel/process/process.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/dos_errors.h"
#include "kernel/files/handles.h"
#include "kernel/memory/arena.h"

namespace kernel {

namespace {

constexpr size_t MAXIMUM_TAIL_TEXT = 127;
// A longer command line: the tail says 127 and holds the first 126 characters, and CMDLINE
// holds the whole line, program name first.
constexpr size_t SHORT_TAIL_LIMIT = 126;

void blankFcb(uint8_t* fcb) {
    fcb[0] = 0;
    std::memset(fcb + 1, ' ', 11);
}

// The initial variables: COMSPEC and PATH, then the configured ones in order; a variable
// given again replaces the earlier entry of exactly the same name where it stands.
std::vector<std::string> initialVariables(const MachineConfig& config) {
    std::vector<std::string> variables = {std::string("COMSPEC=") + SHELL_PATH, "PATH=Z:\\"};
    for (const std::string& entry : config.environment) {
        size_t equals = entry.find('=');
        if (equals == 0 || equals == std::string::npos) continue;
        std::string_view name(entry.data(), equals + 1);
        bool replaced = false;
        for (std::string& existing : variables) {
            if (std::string_view(existing).substr(0, name.size()) == name) {
                existing = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced) variables.push_back(entry);
    }
    if (config.shellCommandTail.size() > SHORT_TAIL_LIMIT)
        variables.push_back(std::string("CMDLINE=") + SHELL_PATH + " " + config.shellCommandTail);
    return variables;
}

// Writes the environment block: the variables, the terminating empty string, the trailer
// count 1 and the shell's path. Returns its segment, or 0 when it does not fit.
uint16_t createShellEnvironment(const MachineConfig& config) {
    std::vector<std::string> variables = initialVariables(config);
    size_t bytes = 1 + 2 + std::strlen(SHELL_PATH) + 1;
    for (const std::string& variable : variables) bytes += variable.size() + 1;
    if (bytes > ENVIRONMENT_LIMIT) return 0;
    uint16_t segment = 0, largest = 0;
    if (allocateMemory(uint16_t((bytes + 15) / 16), segment, largest) != DOS_OK) return 0;
    uint8_t* at = hostAddress(segment, 0);
    for (const std::string& variable : variables) {
        std::memcpy(at, variable.c_str(), variable.size() + 1);
        at += variable.size() + 1;
    }
    *at++ = 0;
    *at++ = 1;
    *at++ = 0;
    std::memcpy(at, SHELL_PATH, std::strlen(SHELL_PATH) + 1);
    return segment;
}

void setOwner(uint16_t segment, uint16_t owner, const char* name) {
    MemoryControlBlock block = loadMcb(uint16_t(segment - 1));
    block.owner = owner;
    if (name) {
        std::memset(block.name, 0, sizeof block.name);
        std::memcpy(block.name, name, std::min(std::strlen(name), sizeof block.name));
    }
    storeMcb(uint16_t(segment - 1), block);
}

}  // namespace

void createPsp(uint16_t segment, uint16_t paragraphs, uint16_t parent, uint16_t environment,
               const uint8_t* tail, uint16_t tailLength, bool inherit) {
    ProgramSegmentPrefix psp{};
    psp.int20[0] = 0xCD;
    psp.int20[1] = 0x20;
    psp.memoryTop = uint16_t(segment + paragraphs);
    const uint8_t farCall[5] = {0x9A, 0xF0, 0xFE, 0x1D, 0xF0};
    std::memcpy(psp.farCallDispatcher, farCall, sizeof farCall);
    psp.int22 = readDword(0, 0x22 * 4);
    psp.int23 = readDword(0, 0x23 * 4);
    psp.int24 = readDword(0, 0x24 * 4);
    psp.parent = parent;
    std::memset(psp.jft, JFT_CLOSED, sizeof psp.jft);
    psp.environment = environment;
    psp.jftSize = JFT_ENTRIES;
    psp.jftPointer = uint32_t(segment) << 16 | PSP_JFT;
    psp.previousPsp = 0xFFFFFFFF;
    psp.version = uint16_t(DOS_MINOR_VERSION << 8 | DOS_MAJOR_VERSION);
    psp.int21Return[0] = 0xCD;
    psp.int21Return[1] = 0x21;
    psp.int21Return[2] = 0xCB;
    blankFcb(psp.fcb1);
    blankFcb(psp.fcb2);
    psp.tailLength = uint8_t(tailLength > 255 ? 255 : tailLength);
    size_t stored = tailLength < MAXIMUM_TAIL_TEXT ? tailLength : MAXIMUM_TAIL_TEXT;
    if (stored) std::memcpy(psp.tail, tail, stored);
    if (stored < MAXIMUM_TAIL_TEXT) psp.tail[stored] = '\r';
    std::memcpy(hostAddress(segment, 0), &psp, sizeof psp);
    if (inherit) inheritHandles(parent, segment);
}

uint16_t createShellProcess(const MachineConfig& config) {
    uint16_t psp = 0, largest = 0;
    if (allocateMemory(PSP_PARAGRAPHS, psp, largest) != DOS_OK) return 0;
    uint16_t environment = createShellEnvironment(config);
    if (!environment) {
        freeMemory(psp);
        return 0;
    }
    setOwner(psp, psp, "COMMAND");
    setOwner(environment, psp, nullptr);
    std::string tail = config.shellCommandTail;
    if (tail.size() > SHORT_TAIL_LIMIT) tail = tail.substr(0, SHORT_TAIL_LIMIT) + '\r';
    createPsp(psp, PSP_PARAGRAPHS, psp, environment, reinterpret_cast<const uint8_t*>(tail.data()),
              uint16_t(tail.size()), false);
    setShellPsp(psp);
    setCurrentPsp(psp);
    return psp;
}

}  // namespace kernel

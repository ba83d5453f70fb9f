// Finding the memory regions of LOADHIGH in the control-block chain, and reading the /L
// list that chooses among them.
#include "commands/memory_regions.h"

#include <cstdlib>
#include <cstring>

#include "dos/dos_memory.h"
#include "dos/far_memory.h"
#include "messages/messages.h"

namespace {

constexpr uint16_t OWNER_DOS = 8;
constexpr uint16_t MCB_NAME_OFFSET = 8;

bool nameStartsWith(uint16_t header, const char* prefix) {
    char name[8];
    nearFromFar(name, {header, MCB_NAME_OFFSET}, sizeof name);
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// A block DOS keeps between regions (video memory, a ROM gap).
bool isRegionGap(uint16_t header) {
    return mcbOwner(header) == OWNER_DOS && nameStartsWith(header, "SC");
}

// A paragraph describing a region of its own, as some upper-memory providers lay them out:
// signature M or Z, name "UMB     ", the region's first paragraph in the owner word.
bool isRegionDescriptor(uint16_t paragraph) {
    char signature = mcbSignature(paragraph);
    return (signature == 'M' || signature == 'Z') && nameStartsWith(paragraph, "UMB     ");
}

// The table under construction: closed rows, and the open one behind them.
struct RegionBuilder {
    LoadState& state;
    uint16_t openStart = 0;

    bool full() const { return state.regionCount >= REGION_CAPACITY; }
    void close(uint16_t start, uint16_t end) {
        if (start == 0 || full()) return;
        state.regions[state.regionCount++] = {start, end, NO_MINIMUM, 1};
    }
    void closeOpen(uint16_t end) {
        close(openStart, end);
        openStart = 0;
    }
};

// The walk over upper memory, from the block after the last conventional one.
uint16_t walkUpperMemory(RegionBuilder& rows, uint16_t header) {
    while (!rows.full()) {
        char signature = mcbSignature(header);
        uint16_t size = mcbParagraphs(header);
        if (isRegionGap(header)) {
            if (rows.openStart != 0) rows.closeOpen(uint16_t(header - 1));
        } else if (uint16_t below = uint16_t(header - 1); isRegionDescriptor(below)) {
            char belowSignature = mcbSignature(below);
            uint16_t start = mcbOwner(below);
            uint16_t end = uint16_t(start + mcbParagraphs(below) - 1);
            if (belowSignature == 'M') --end;
            rows.openStart = 0;
            rows.close(start, end);
            if (belowSignature == 'Z') return LOAD_DONE;
            uint16_t next = uint16_t(below + mcbParagraphs(below));
            if (next <= header) return LOAD_CHAIN_UNEXPECTED;
            header = next;
            continue;
        } else if (rows.openStart == 0) {
            rows.openStart = header;
        }
        if (signature == 'Z') {
            rows.closeOpen(uint16_t(header + size));
            return LOAD_DONE;
        }
        if (signature != 'M') return LOAD_CHAIN_UNEXPECTED;
        uint16_t next = uint16_t(header + size + 1);
        if (next <= header) return LOAD_CHAIN_UNEXPECTED;   // runs past the address space
        header = next;
    }
    return LOAD_DONE;
}

// Reads an optionally signed decimal number after blanks; false when there are no digits.
bool readNumber(const char*& text, long& number) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
    if (*digits < '0' || *digits > '9') return false;
    char* end = nullptr;
    number = std::strtol(p, &end, 10);
    text = end;
    return true;
}

}  // namespace

uint16_t findMemoryRegions(LoadState& state) {
    state.regionCount = 0;
    RegionBuilder rows{state};
    uint16_t header = firstMemoryBlock();
    rows.openStart = header;

    setUpperMemoryLink(0);
    for (;;) {
        char signature = mcbSignature(header);
        if (signature == 'Z') break;
        if (signature != 'M') return LOAD_CHAIN_UNEXPECTED;
        uint16_t next = uint16_t(header + mcbParagraphs(header) + 1);
        if (next <= header) return LOAD_CHAIN_UNEXPECTED;
        header = next;
    }
    uint16_t lastConventional = header;
    rows.closeOpen(isRegionGap(header) ? uint16_t(header - 1)
                                       : uint16_t(header + mcbParagraphs(header)));

    setUpperMemoryLink(1);
    if (mcbSignature(lastConventional) != 'M') return LOAD_DONE;
    return walkUpperMemory(rows, uint16_t(lastConventional + mcbParagraphs(lastConventional) + 1));
}

bool applyRegionList(LoadState& state, const char* text) {
    for (uint16_t i = 1; i < state.regionCount; ++i) state.regions[i].enabled = 0;
    bool firstAccepted = true;
    for (;;) {
        long region = 0;
        if (!readNumber(text, region)) return false;
        uint16_t minimum = NO_MINIMUM;
        if (*text == ',') {
            ++text;
            long bytes = 0;
            if (!readNumber(text, bytes)) return false;
            if (bytes != -1) {
                long paragraphs = bytes < 0 ? 0 : (bytes + 15) / 16;
                minimum = uint16_t(paragraphs < NO_MINIMUM ? paragraphs : NO_MINIMUM - 1);
            }
        }
        if (region < 0 || region >= long(state.regionCount)) {
            printError(MSG_ILLEGAL_REGION, int(region));
        } else {
            if (firstAccepted && region == 0) state.upperFirst = 0;
            firstAccepted = false;
            state.regions[region].minimumSize = minimum;
            state.regions[region].enabled = 1;
        }
        if (*text == '\0') return true;
        if (*text != ';') return false;
        ++text;
    }
}

bool appendBlock(BlockList& list, uint16_t segment) {
    if (list.count >= BLOCK_LIST_CAPACITY) return false;
    list.segments[list.count++] = segment;
    return true;
}

void releaseBlocks(BlockList& list) {
    for (uint16_t i = 0; i < list.count; ++i) releaseDosBlock(list.segments[i]);
    list.count = 0;
}

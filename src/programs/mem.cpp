// MEM [/C] [/D] [/F] [/M name] [/P]: the machine's memory from the arena's control-block
// chain: conventional and upper memory used and free, and extended memory and the high
// memory area from the XMS driver. /C lists the programs and their memory, /D every
// block, /F the free blocks, /M one program's blocks; /P pauses after each screen page.
#include <cstdio>
#include <cstring>
#include <map>

#include "kernel/console/console.h"
#include "kernel/cpu/cpu.h"
#include "kernel/dos_errors.h"
#include "kernel/files/handles.h"
#include "kernel/memory/arena.h"
#include "kernel/memory/dos_data.h"
#include "kernel/memory/xms.h"
#include "kernel/process/process.h"
#include "programs/program_texts.h"
#include "programs/program_tools.h"
#include "programs/utilities.h"

namespace kernel {

namespace {

// The control-block chain is first copied into a list of Blocks, and the views then work from that
// list, so a damaged chain is noticed before a view prints anything. Each view builds its text
// whole and hands it to `emit`, which writes it line by line and pauses through the shared Pager.
// The views /C and /D are followed by the summary, and the Pager's line count carries over between
// them. Sizes in a Block include the 16-byte header; code that speaks of usable free memory takes
// it off again.
constexpr uint16_t MSG_MEM_HELP = 395;
constexpr uint16_t MSG_MEM_SUMMARY_HEAD = 396;
constexpr uint16_t MSG_MEM_SUMMARY_LINE = 397;     // "%s%s%s%s\n": name, total, used, free
constexpr uint16_t MSG_MEM_RULE = 398;
constexpr uint16_t MSG_MEM_LARGEST_PROGRAM = 399;
constexpr uint16_t MSG_MEM_LARGEST_UPPER = 400;
constexpr uint16_t MSG_MEM_CLASSIFY_HEAD = 401;
constexpr uint16_t MSG_MEM_DEBUG_HEAD = 402;
constexpr uint16_t MSG_MEM_FREE_CONVENTIONAL = 403;
constexpr uint16_t MSG_MEM_FREE_UPPER = 404;
constexpr uint16_t MSG_MEM_MODULE_HEAD = 405;
constexpr uint16_t MSG_MEM_NOT_LOADED = 406;
constexpr uint16_t MSG_MEM_CHAIN_DAMAGED = 407;
constexpr uint16_t MSG_MEM_PRESS_KEY = 408;
constexpr uint16_t MSG_MEM_NAME_CONVENTIONAL = 409;
constexpr uint16_t MSG_MEM_NAME_UPPER = 410;
constexpr uint16_t MSG_MEM_NAME_RESERVED = 411;
constexpr uint16_t MSG_MEM_NAME_EXTENDED = 412;
constexpr uint16_t MSG_MEM_NAME_TOTAL = 413;
constexpr uint16_t MSG_MEM_NAME_UNDER_1MB = 414;
constexpr uint16_t MSG_MEM_FREE_BLOCKS_HEAD = 415;
constexpr uint16_t MSG_MEM_NO_UPPER = 416;
constexpr uint16_t MSG_MEM_HMA_AVAILABLE = 417;
constexpr uint16_t MSG_MEM_HMA_IN_USE = 418;

constexpr std::string_view MEM = "MEM";
// Bounds the walk over a corrupt chain; one with more blocks than this is reported as damaged.
constexpr uint16_t MAX_BLOCKS = 4096;
// The space between 640K and 1 MB.
constexpr uint32_t UPPER_AREA_BYTES = 384 * 1024;

// A copy of one control block, with its owner already turned into a name. Memory itself begins one
// paragraph after `header`.
struct Block {
    uint16_t header;
    uint16_t owner;
    uint32_t paragraphs;   // with its header
    bool upper;
    bool gap;              // a "SC" block of DOS: video, ROM or a hole, not memory to use
    std::string name;      // the owner's name
    // MEM's own block counts as free outside the block list: it is, once MEM has ended.
    bool freeSoon() const { return owner == OWNER_FREE || owner == currentPsp(); }
};

// The owner is the segment of a program's PSP, and the control block just before that PSP holds
// the program's name. A name with control characters in it is not text, so the block is put down
// to the system.
std::string ownerName(uint16_t owner) {
    if (owner == OWNER_FREE) return "FREE";
    if (owner == OWNER_DOS || owner < 0x40) return "SYSTEM";
    MemoryControlBlock mcb = loadMcb(uint16_t(owner - 1));
    // The name field has no terminating zero when the name fills it, so its length is limited to
    // the field's size.
    std::string name(mcb.name, strnlen(mcb.name, sizeof mcb.name));
    for (char ch : name)
        if (uint8_t(ch) < ' ') return "SYSTEM";
    return name.empty() ? "(unknown)" : name;
}

// The whole chain, conventional memory and then upper memory, linked or not.
bool walkChain(std::vector<Block>& blocks) {
    // Returns false at a bad signature, at a block that would end past the 16-bit segments, or at
    // too many blocks. The list then holds only what came before, and runMem drops it.
    uint16_t header = firstMemoryControlBlock();
    FarPointer lol = listOfLists();
    bool haveUpper = readWord(lol.segment, uint16_t(lol.offset + LOL_FIRST_UPPER_MCB)) != 0xFFFF;
    for (uint16_t count = 0; count < MAX_BLOCKS; ++count) {
        MemoryControlBlock mcb = loadMcb(header);
        if (mcb.signature != MCB_MEMBER && mcb.signature != MCB_LAST) return false;
        bool upper = header >= UPPER_MEMORY_HEAD;
        bool gap = mcb.owner == OWNER_DOS && mcb.name[0] == 'S' && mcb.name[1] == 'C';
        std::string name = gap ? "" : ownerName(mcb.owner);
        blocks.push_back({header, mcb.owner, uint32_t(mcb.size) + 1, upper, gap, name});
        // Held in 32 bits so that running past segment 0xFFFF shows instead of wrapping to low
        // memory. A header at 0x0800 with size 0x0100 gives 0x0901.
        uint32_t next = uint32_t(header) + 1 + mcb.size;
        if (mcb.signature == MCB_LAST) {
            // While upper memory is not linked, conventional memory ends with a last-block mark.
            // The walk steps over it if upper memory exists and starts just where this block ends;
            // when linked, the ordinary step gets there by itself.
            if (!upper && haveUpper && next == UPPER_MEMORY_HEAD) {
                header = UPPER_MEMORY_HEAD;
                continue;
            }
            return true;
        }
        if (next >= 0x10000) return false;
        header = uint16_t(next);
    }
    return false;
}

// Rounds to the nearest K: 1535 bytes give 1K, 1536 give 2K.
std::string kilobytes(uint64_t bytes) { return std::to_string((bytes + 512) / 1024) + "K"; }

// One Pager serves the whole run, so `lines` counts the lines since the last pause, whichever view
// wrote them.
struct Pager {
    bool paging = false;
    uint16_t lines = 0;
    uint16_t rows = 25;
};

// Pauses only when standard output is the console and both keyboard and screen are a terminal;
// with output redirected to a file, the prompt would land in the file and wait for a key.
Pager pagerFor(bool wanted) {
    Pager pager;
    uint16_t info = 0;
    pager.paging = wanted && getDeviceInformation(1, info) == DOS_OK &&
                   (info & DEVICE_INFO_DEVICE) && (info & DEVICE_INFO_CONSOLE_OUTPUT) &&
                   keyboardIsTerminal() && screenIsTerminal();
    // A count of 0 or 1 keeps the default of 25; otherwise `emit` would pause after every line.
    if (screenRows() > 1) pager.rows = screenRows();
    return pager;
}

// Writes lines, waiting for a key after each screen page with /P.
bool emit(Pager& pager, std::string_view text) {
    // Once the program is being ended, nothing more may be written or waited for.
    if (unwinding()) return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Moves past the LF so that it is written with its line; a last piece without one counts
        // as a line too.
        end = end == std::string_view::npos ? text.size() : end + 1;
        writeOut(text.substr(start, end - start));
        start = end;
        // The last row is kept for the prompt: with 25 rows the pause comes after 24 lines.
        if (pager.paging && ++pager.lines >= pager.rows - 1) {
            showText(MSG_MEM_PRESS_KEY);
            uint16_t key = readKeyboard();
            writeOut("\r\n");
            pager.lines = 0;
            // Ctrl-C (3) stops the listing, as does the end of keyboard input, where each later
            // pause would have no key to read.
            if ((key & 0xFF) == 3 || (key == 0 && keyboardInputEnded())) return false;
        }
    }
    return true;
}

// Columns of 10 and 8 characters, so that figures of usual size line up under each other.
std::string bytesAndKilobytes(uint64_t bytes) {
    return padLeft(groupedNumber(bytes), 10) + padLeft("(" + kilobytes(bytes) + ")", 8);
}

// Makes one pass over the blocks for the sums, then derives the reserved part and the used figures
// by subtraction.
void summary(Pager& pager, const std::vector<Block>& blocks) {
    // Taken from the end of conventional memory and not summed from the blocks, so what lies below
    // the first control block counts as used.
    uint64_t conventionalTotal = uint64_t(CONVENTIONAL_END) * 16, conventionalFree = 0;
    uint64_t upperTotal = 0, upperFree = 0, largestUpper = 0;
    // The largest program that could run: the largest free conventional stretch, counting
    // this program's own blocks as free, as they are once it ends.
    uint64_t run = 0, largestProgram = 0;
    for (const Block& block : blocks) {
        uint64_t bytes = uint64_t(block.paragraphs) * 16;
        bool free = block.freeSoon();
        if (!block.upper) {
            // The header's 16 bytes are not free for a program.
            if (free) conventionalFree += bytes - 16;
            if (free) run += bytes;
            else run = 0;
            // Free neighbours join into one block with one header, so `run` adds whole blocks and
            // a single header comes off at the end. Blocks of 4112 and 1040 bytes give 5136,
            // though their free bytes sum to 5120. The test against 16 keeps an empty run from
            // going below zero.
            largestProgram = std::max(largestProgram, run > 16 ? run - 16 : 0);
        } else if (!block.gap) {
            upperTotal += bytes;
            if (free) {
                upperFree += bytes - 16;
                largestUpper = std::max(largestUpper, bytes - 16);
            }
        }
    }
    XmsFigures extended = xmsFigures();
    bool haveExtended = extended.totalKilobytes > 0;
    // Whatever of the 384K is not a usable upper block, including the gaps skipped above: 96K of
    // upper blocks leave 288K reserved.
    uint64_t reserved = UPPER_AREA_BYTES - upperTotal;
    // The used column is total minus free, unsigned, so `free` must not exceed `total`. The name
    // loses its line end and is padded or cut to 16 characters to keep the columns straight.
    auto line = [&](uint16_t nameId, uint64_t total, uint64_t free) {
        std::string name = programText(nameId);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        name.resize(16, ' ');
        return programText(MSG_MEM_SUMMARY_LINE,
                           {name, padLeft(kilobytes(total), 9),
                            padLeft(kilobytes(total - free), 10), padLeft(kilobytes(free), 10)});
    };
    std::string text = programText(MSG_MEM_SUMMARY_HEAD);
    text += line(MSG_MEM_NAME_CONVENTIONAL, conventionalTotal, conventionalFree);
    text += line(MSG_MEM_NAME_UPPER, upperTotal, upperFree);
    text += line(MSG_MEM_NAME_RESERVED, reserved, 0);
    uint64_t extendedTotal = 0, extendedFree = 0;
    if (haveExtended) {
        extendedTotal = uint64_t(extended.totalKilobytes) * 1024;
        extendedFree = uint64_t(extended.freeKilobytes) * 1024;
        text += line(MSG_MEM_NAME_EXTENDED, extendedTotal, extendedFree);
    }
    text += programText(MSG_MEM_RULE);
    // Upper and reserved together always make 384K here, so this total covers that area in full,
    // while the line for memory under 1 MB leaves the reserved part out.
    text += line(MSG_MEM_NAME_TOTAL, conventionalTotal + upperTotal + reserved + extendedTotal,
                 conventionalFree + upperFree + extendedFree);
    text += "\r\n";
    text += line(MSG_MEM_NAME_UNDER_1MB, conventionalTotal + upperTotal,
                 conventionalFree + upperFree);
    text += "\r\n";
    text += programText(MSG_MEM_LARGEST_PROGRAM,
                        {padLeft(kilobytes(largestProgram), 6), groupedNumber(largestProgram)});
    if (upperTotal > 0)
        text += programText(MSG_MEM_LARGEST_UPPER,
                            {padLeft(kilobytes(largestUpper), 6), groupedNumber(largestUpper)});
    else
        text += programText(MSG_MEM_NO_UPPER);
    if (haveExtended)
        text += programText(extended.hmaInUse ? MSG_MEM_HMA_IN_USE : MSG_MEM_HMA_AVAILABLE);
    emit(pager, text);
}

// Adds up blocks by owner name, headers included, so programs of the same name share one row.
void classify(Pager& pager, const std::vector<Block>& blocks) {
    struct Use {
        uint64_t conventional = 0, upper = 0;
    };
    // The map sorts by name; this list keeps the order in which the names first appear in memory.
    std::vector<std::string> order;
    std::map<std::string, Use> uses;
    for (const Block& block : blocks) {
        if (block.gap) continue;
        std::string name = block.freeSoon() ? "FREE" : block.name;
        // Must come before `uses[name]`, which creates the entry and would make every name look
        // known.
        if (!uses.count(name)) order.push_back(name);
        Use& use = uses[name];
        (block.upper ? use.upper : use.conventional) += uint64_t(block.paragraphs) * 16;
    }
    // Free memory last, as the reader looks for it there.
    std::string text = programText(MSG_MEM_CLASSIFY_HEAD);
    auto row = [&](const std::string& name) {
        const Use& use = uses[name];
        std::string padded = name;
        padded.resize(9, ' ');
        return "  " + padded + bytesAndKilobytes(use.conventional + use.upper) + "  " +
               bytesAndKilobytes(use.conventional) + "  " + bytesAndKilobytes(use.upper) + "\r\n";
    };
    for (const std::string& name : order)
        if (name != "FREE") text += row(name);
    if (uses.count("FREE")) text += row("FREE");
    emit(pager, text);
}

// The order of the tests matters: a gap is owned by DOS and would otherwise show as "System", and
// the PSP is read only for owners that can be a program.
std::string blockType(const Block& block) {
    if (block.gap) return "Reserved";
    if (block.owner == OWNER_FREE) return "Free";
    if (block.owner == OWNER_DOS || block.owner < 0x40) return "System";
    // A program's own block starts at its PSP, which is also its owner number: header 0x0FFF and
    // owner 0x1000.
    if (block.header + 1 == block.owner) return "Program";
    // The owner's PSP holds the segment of its environment, which is compared with the segment
    // where this block's memory starts.
    if (readWord(block.owner, PSP_ENVIRONMENT) == block.header + 1) return "Environment";
    return "Data";
}

std::string blockRow(const Block& block) {
    char segment[8];
    // Five digits, because a header at 0xFFFF has its memory at 0x10000.
    std::snprintf(segment, sizeof segment, "%05X", unsigned(block.header + 1));
    std::string name = block.gap ? "" : block.name;
    name.resize(10, ' ');
    return "  " + std::string(segment) + "  " + bytesAndKilobytes(uint64_t(block.paragraphs) * 16) +
           "  " + name + blockType(block) + "\r\n";
}

}  // namespace

uint8_t runMem(std::string_view arguments) {
    // A later view switch replaces an earlier one; /P is kept apart and goes with any view.
    enum class View { Summary, Classify, Debug, Free, Module } view = View::Summary;
    bool pause = false;
    std::string module;
    std::vector<FilterWord> words = splitFilterWords(arguments);
    for (size_t i = 0; i < words.size(); ++i) {
        if (!isSwitch(words[i])) {
            reportError(MEM, MSG_PROGRAM_INVALID_PARAMETER, words[i].text);
            return 1;
        }
        std::string name = switchName(words[i]);
        if (name == "?") {
            showText(MSG_MEM_HELP);
            return 0;
        }
        if (name == "C" || name == "CLASSIFY") view = View::Classify;
        else if (name == "D" || name == "DEBUG") view = View::Debug;
        else if (name == "F" || name == "FREE") view = View::Free;
        else if (name == "P" || name == "PAGE") pause = true;
        else if (name == "M" || name == "MODULE" || name.compare(0, 2, "M:") == 0) {
            view = View::Module;
            // Takes "/M:NAME" or "/M NAME". A following switch is not taken as the name, so "/M
            // /P" is reported as a missing parameter. `++i` steps over the name, which the loop
            // would otherwise refuse as a stray word.
            if (name.size() > 2 && name[1] == ':') module = name.substr(2);
            else if (i + 1 < words.size() && !isSwitch(words[i + 1]))
                module = upcased(words[++i].text);
            if (module.empty()) {
                reportError(MEM, MSG_PROGRAM_PARAMETER_MISSING);
                return 1;
            }
        } else {
            reportError(MEM, MSG_PROGRAM_INVALID_SWITCH, words[i].text);
            return 1;
        }
    }
    std::vector<Block> blocks;
    if (!walkChain(blocks)) {
        showErrorText(MSG_MEM_CHAIN_DAMAGED, {MEM});
        return 1;
    }
    Pager pager = pagerFor(pause);
    switch (view) {
    case View::Summary: summary(pager, blocks); break;
    case View::Classify:
        classify(pager, blocks);
        summary(pager, blocks);
        break;
    case View::Debug: {
        std::string text = programText(MSG_MEM_DEBUG_HEAD);
        for (const Block& block : blocks) text += blockRow(block);
        // A listing stopped at a pause does not go on to the summary.
        if (emit(pager, text + "\r\n")) summary(pager, blocks);
        break;
    }
    case View::Free: {
        // Conventional memory first, then upper. The `break` below leaves only this loop, when the
        // user has stopped the listing.
        for (bool upper : {false, true}) {
            std::string text = programText(upper ? MSG_MEM_FREE_UPPER : MSG_MEM_FREE_CONVENTIONAL);
            text += programText(MSG_MEM_FREE_BLOCKS_HEAD);
            uint64_t total = 0;
            for (const Block& block : blocks) {
                if (block.upper != upper || !block.freeSoon() || block.gap) continue;
                char segment[8];
                std::snprintf(segment, sizeof segment, "%05X", unsigned(block.header + 1));
                // Usable bytes without the header, unlike the rows of /D and /M, which show whole
                // blocks.
                uint64_t bytes = uint64_t(block.paragraphs - 1) * 16;
                total += bytes;
                text += "  " + std::string(segment) + "  " + bytesAndKilobytes(bytes) + "\r\n";
            }
            text += "  " + std::string(5, ' ') + "  " + bytesAndKilobytes(total) + "\r\n\r\n";
            if (!emit(pager, text)) break;
        }
        break;
    }
    case View::Module: {
        std::string text;
        uint64_t total = 0;
        for (const Block& block : blocks) {
            // Compares the stored owner name, so the environment and data blocks of a program are
            // listed with it. `module` is in upper case already.
            if (block.gap || upcased(block.name) != module) continue;
            text += blockRow(block);
            total += uint64_t(block.paragraphs) * 16;
        }
        // No row means no block has that owner; the exit code 1 lets a batch file test whether a
        // program is loaded.
        if (text.empty()) {
            showText(MSG_MEM_NOT_LOADED, {module});
            return 1;
        }
        emit(pager, programText(MSG_MEM_MODULE_HEAD, {module}) + text + "  " +
                        std::string(5, ' ') + "  " + bytesAndKilobytes(total) + "\r\n");
        break;
    }
    }
    return 0;
}

}  // namespace kernel

// ATTRIB [+R | -R] [+A | -A] [+S | -S] [+H | -H] [path] [/S]: shows or changes the
// attributes of files (a directory when named exactly), with /S through the subdirectories
// too. Read-only is the host's mode bit, the others the kernel's attribute store. A hidden or
// system file keeps its attributes unless H or S is among the changes.
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "programs/program_texts.h"
#include "programs/program_tools.h"
#include "programs/utilities.h"

namespace kernel {

namespace {

constexpr uint16_t MSG_ATTRIB_HELP = 345;
constexpr uint16_t MSG_ATTRIB_NOT_RESETTING_HIDDEN = 346;
constexpr uint16_t MSG_ATTRIB_NOT_RESETTING_SYSTEM = 347;

constexpr std::string_view ATTRIB = "ATTRIB";
constexpr uint8_t CHANGEABLE = ATTRIBUTE_READ_ONLY | ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM |
                               ATTRIBUTE_ARCHIVE;

struct AttribRun {
    uint8_t set = 0, clear = 0;
    bool subdirectories = false;
    size_t found = 0;
    bool failed = false;
};

uint8_t attributeBit(char letter) {
    switch (letter) {
    case 'R': return ATTRIBUTE_READ_ONLY;
    case 'A': return ATTRIBUTE_ARCHIVE;
    case 'S': return ATTRIBUTE_SYSTEM;
    case 'H': return ATTRIBUTE_HIDDEN;
    default: return 0;
    }
}

void handleEntry(AttribRun& run, const std::string& path, const FoundEntry& entry) {
    ++run.found;
    std::string full = fullName(path);
    if (run.set == 0 && run.clear == 0) {
        uint8_t a = entry.attributes;
        std::string line = "  ";
        line += a & ATTRIBUTE_ARCHIVE ? 'A' : ' ';
        line += "  ";
        line += a & ATTRIBUTE_SYSTEM ? 'S' : ' ';
        line += a & ATTRIBUTE_HIDDEN ? 'H' : ' ';
        line += a & ATTRIBUTE_READ_ONLY ? 'R' : ' ';
        line += "     " + full + "\r\n";
        writeOut(line);
        return;
    }
    uint8_t touchesHiddenOrSystem = (run.set | run.clear) & (ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM);
    if (!touchesHiddenOrSystem && (entry.attributes & ATTRIBUTE_SYSTEM)) {
        showText(MSG_ATTRIB_NOT_RESETTING_SYSTEM, {full});
        return;
    }
    if (!touchesHiddenOrSystem && (entry.attributes & ATTRIBUTE_HIDDEN)) {
        showText(MSG_ATTRIB_NOT_RESETTING_HIDDEN, {full});
        return;
    }
    uint8_t changed = uint8_t(((entry.attributes & CHANGEABLE) & ~run.clear) | run.set);
    if (uint16_t error = setAttributes(full.c_str(), changed)) {
        reportDosError(ATTRIB, error, full);
        run.failed = true;
    }
}

void handleDirectory(AttribRun& run, const std::string& directory, const std::string& pattern,
                     bool exactDirectory) {
    std::vector<FoundEntry> found;
    uint8_t search = exactDirectory ? FIND_ALL : ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM;
    findEntries(joinPath(directory, pattern), search, found);
    for (const FoundEntry& entry : found) {
        if (breakRequested()) return;
        if (exactDirectory || !entry.directory())
            handleEntry(run, joinPath(directory, entry.name), entry);
    }
    if (!run.subdirectories) return;
    std::vector<FoundEntry> directories;
    findEntries(joinPath(directory, "*.*"), FIND_ALL, directories);
    for (const FoundEntry& entry : directories)
        if (entry.directory())
            handleDirectory(run, joinPath(directory, entry.name), pattern, false);
}

}  // namespace

uint8_t runAttrib(std::string_view arguments) {
    AttribRun run;
    std::string path;
    for (const FilterWord& word : splitFilterWords(arguments)) {
        const std::string& text = word.text;
        if (isSwitch(word)) {
            std::string name = switchName(word);
            if (name == "?") {
                showText(MSG_ATTRIB_HELP);
                return 0;
            }
            if (name != "S") {
                reportError(ATTRIB, MSG_PROGRAM_INVALID_SWITCH, text);
                return 1;
            }
            run.subdirectories = true;
        } else if (!word.quoted && (text[0] == '+' || text[0] == '-')) {
            uint8_t bit = text.size() == 2 ? attributeBit(char(text[1] & ~0x20)) : 0;
            if (!bit) {
                reportError(ATTRIB, MSG_PROGRAM_INVALID_PARAMETER, text);
                return 1;
            }
            (text[0] == '+' ? run.set : run.clear) |= bit;
            (text[0] == '+' ? run.clear : run.set) &= uint8_t(~bit);
        } else if (path.empty()) {
            path = text;
        } else {
            reportError(ATTRIB, MSG_PROGRAM_TOO_MANY_PARAMETERS, text);
            return 1;
        }
    }
    if (path.empty()) path = "*.*";
    std::string directory, pattern;
    splitPath(path, directory, pattern);
    if (pattern.empty()) pattern = "*.*";
    if (!directory.empty() && !isDirectory(directory)) {
        reportError(ATTRIB, MSG_PROGRAM_PATH_NOT_FOUND, upcased(path));
        return 1;
    }
    bool exactDirectory = !hasWildcard(pattern) && isDirectory(path);
    handleDirectory(run, directory, pattern, exactDirectory);
    if (run.found == 0) {
        reportError(ATTRIB, MSG_PROGRAM_FILE_NOT_FOUND, upcased(path));
        return 1;
    }
    return run.failed ? 1 : 0;
}

}  // namespace kernel

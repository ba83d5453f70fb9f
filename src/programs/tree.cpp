// TREE [drive:][path] [/F] [/A]: the directory tree below a path (the current directory
// unless given), drawn with the code page's line characters or, with /A, with ASCII ones;
// /F lists each directory's files too.
#include <cstdio>

#include "kernel/cpu/cpu.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "programs/program_texts.h"
#include "programs/program_tools.h"
#include "programs/utilities.h"

namespace kernel {

namespace {

constexpr uint16_t MSG_TREE_HELP = 385;
constexpr uint16_t MSG_TREE_HEADING = 386;
constexpr uint16_t MSG_TREE_HEADING_LABEL = 387;
constexpr uint16_t MSG_TREE_SERIAL = 388;
constexpr uint16_t MSG_TREE_NO_SUBDIRECTORIES = 389;

constexpr std::string_view TREE = "TREE";

// The pieces are four columns wide in both sets, so names at one depth line up. `branch` or `last`
// stands right before a directory's name; `bar` or `space` fills the same columns on the lines
// below it.
struct TreeLines {
    std::string branch, last, bar, space;
};
// Code page 437 and 850 draw with the same box characters.
const TreeLines BOX_LINES{"\xC3\xC4\xC4\xC4", "\xC0\xC4\xC4\xC4", "\xB3   ", "    "};
const TreeLines ASCII_LINES{"+---", "\\---", "|   ", "    "};

struct TreeRun {
    const TreeLines* lines = &BOX_LINES;
    bool files = false;
    bool anyDirectory = false;
    FilterOutput out;
};

std::string trimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Draws what is below `directory`, not its own name, which the caller has already written.
// `prefix` holds four columns per level above and starts every line. The entries are gathered
// before any recursion, so the last subdirectory is known.
void drawDirectory(TreeRun& run, const std::string& directory, const std::string& prefix) {
    std::vector<FoundEntry> entries, directories;
    findEntries(joinPath(directory, "*.*"), ATTRIBUTE_DIRECTORY, entries);
    for (const FoundEntry& entry : entries)
        if (entry.directory()) directories.push_back(entry);
    if (run.files) {
        bool any = false;
        // Files come before the subdirectories, so the bar must run past them down to the first
        // branch; without subdirectories there is nothing to join.
        const std::string& lead = directories.empty() ? run.lines->space : run.lines->bar;
        for (const FoundEntry& entry : entries) {
            if (entry.directory()) continue;
            put(run.out, prefix + lead + entry.name + "\r\n");
            any = true;
        }
        // A spacer line closes the file list. With the prefix "|   " and the lead "    " it is
        // trimmed to "|".
        if (any) put(run.out, trimmedRight(prefix + lead) + "\r\n");
    }
    for (size_t i = 0; i < directories.size(); ++i) {
        // Once the program has been ended, each level returns here and the whole recursion stops
        // drawing.
        if (unwinding()) return;
        run.anyDirectory = true;
        bool last = i + 1 == directories.size();
        put(run.out, prefix + (last ? run.lines->last : run.lines->branch) + directories[i].name +
                         "\r\n");
        // Below a last directory the column stays blank, otherwise the bar goes on to its next
        // sibling: under a first-level directory that is not the last, a last child shows as "|
        // \---NAME".
        drawDirectory(run, joinPath(directory, directories[i].name),
                      prefix + (last ? run.lines->space : run.lines->bar));
    }
}

}  // namespace

uint8_t runTree(std::string_view arguments) {
    TreeRun run;
    std::string path;
    for (const FilterWord& word : splitFilterWords(arguments)) {
        if (isSwitch(word)) {
            std::string name = switchName(word);
            if (name == "?") {
                showText(MSG_TREE_HELP);
                return 0;
            }
            if (name == "F") run.files = true;
            else if (name == "A") run.lines = &ASCII_LINES;
            else {
                reportError(TREE, MSG_PROGRAM_INVALID_SWITCH, word.text);
                return 1;
            }
        } else if (path.empty()) {
            path = word.text;
        } else {
            reportError(TREE, MSG_PROGRAM_TOO_MANY_PARAMETERS, word.text);
            return 1;
        }
    }
    std::string full = fullName(path.empty() ? "." : path);
    if (full.empty() || !isDirectory(full)) {
        // A path that gives no full name but starts like "Q:" is blamed on the drive; "C:\NOPE",
        // well-formed but absent, is a path not found.
        reportError(TREE, full.empty() && !path.empty() && path.size() >= 2 && path[1] == ':'
                              ? MSG_PROGRAM_INVALID_DRIVE
                              : MSG_PROGRAM_PATH_NOT_FOUND,
                    upcased(path));
        return 1;
    }
    // Drives count from 1 here: "C:\DIR" gives 3.
    uint8_t drive = uint8_t(full[0] - 'A' + 1);
    // Zeroed, so an empty first character means no label and picks the plain heading.
    char label[12] = {};
    uint32_t serial = 0;
    getVolumeLabel(drive, label);
    if (label[0]) put(run.out, programText(MSG_TREE_HEADING_LABEL, {label}));
    else put(run.out, programText(MSG_TREE_HEADING));
    if (getVolumeSerial(drive, serial) == DOS_OK) {
        // Nine characters and the terminator: 0x1234ABCD becomes "1234-ABCD".
        char text[10];
        std::snprintf(text, sizeof text, "%04X-%04X", unsigned(serial >> 16),
                      unsigned(serial & 0xFFFF));
        put(run.out, programText(MSG_TREE_SERIAL, {text}));
    }
    // True for any typed path, not just a root. Without one the top line is the drive and a dot,
    // such as "C:.", while the drawing still starts from the full name.
    bool typedRoot = !path.empty();
    put(run.out, (typedRoot ? full : full.substr(0, 2) + ".") + "\r\n");
    drawDirectory(run, full, "");
    if (!run.anyDirectory) put(run.out, programText(MSG_TREE_NO_SUBDIRECTORIES));
    // The returns above come before anything is put into `run.out`, so this is the one place that
    // flushes it.
    flush(run.out);
    return 0;
}

}  // namespace kernel

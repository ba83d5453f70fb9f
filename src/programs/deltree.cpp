// DELTREE [/Y] path [path ...]: deletes files and directories with everything below them,
// hidden, system and read-only files included, asking first for each name unless /Y. A
// drive's root itself is never deleted, and a directory that is a link is not followed (the
// tree it points at may be elsewhere on the drive). Exit code 0, or 1 after a failure.
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/host_paths.h"
#include "programs/program_texts.h"
#include "programs/program_tools.h"
#include "programs/utilities.h"

namespace kernel {

namespace {

constexpr uint16_t MSG_DELTREE_HELP = 375;
constexpr uint16_t MSG_DELTREE_ASK_DIRECTORY = 376;
constexpr uint16_t MSG_DELTREE_ASK_FILE = 377;
constexpr uint16_t MSG_DELTREE_DELETING = 378;
constexpr uint16_t MSG_DELTREE_ROOT = 379;

constexpr std::string_view DELTREE = "DELTREE";

bool isLinkedDirectory(const std::string& path) {
    Located where;
    return locate(path.c_str(), false, where) == DOS_OK && where.entry && where.entry->symlink;
}

// Deletes a file or a whole directory; the first error met (the rest is still tried).
uint16_t deleteEntry(const std::string& path, bool directory) {
    setAttributes(path.c_str(), 0);
    if (!directory) return deleteFile(path.c_str());
    if (isLinkedDirectory(path)) return ERROR_ACCESS_DENIED;
    uint16_t first = DOS_OK;
    std::vector<FoundEntry> inside;
    if (uint16_t error = findEntries(joinPath(path, "*.*"), FIND_ALL, inside)) return error;
    for (const FoundEntry& entry : inside) {
        if (breakRequested()) return ERROR_ACCESS_DENIED;
        uint16_t error = deleteEntry(joinPath(path, entry.name), entry.directory());
        if (error && !first) first = error;
    }
    if (first) return first;
    return removeDirectory(path.c_str());
}

}  // namespace

uint8_t runDeltree(std::string_view arguments) {
    bool ask = true;
    std::vector<std::string> paths;
    for (const FilterWord& word : splitFilterWords(arguments)) {
        if (isSwitch(word)) {
            std::string name = switchName(word);
            if (name == "?") {
                showText(MSG_DELTREE_HELP);
                return 0;
            }
            if (name != "Y") {
                reportError(DELTREE, MSG_PROGRAM_INVALID_SWITCH, word.text);
                return 1;
            }
            ask = false;
        } else {
            paths.push_back(word.text);
        }
    }
    if (paths.empty()) {
        reportError(DELTREE, MSG_PROGRAM_PARAMETER_MISSING);
        return 1;
    }
    bool failed = false;
    for (const std::string& path : paths) {
        std::string full = fullName(path);
        if (full.empty()) {
            reportError(DELTREE, MSG_PROGRAM_PATH_NOT_FOUND, upcased(path));
            failed = true;
            continue;
        }
        if (full.size() == 3) {   // "C:\"
            showErrorText(MSG_DELTREE_ROOT, {DELTREE, full.substr(0, 2)});
            failed = true;
            continue;
        }
        std::string directory, name;
        splitPath(full, directory, name);
        std::vector<FoundEntry> found;
        findEntries(full, FIND_ALL, found);
        for (const FoundEntry& entry : found) {
            if (breakRequested()) return 1;
            std::string target = joinPath(directory, entry.name);
            if (ask) {
                writeOut(programText(entry.directory() ? MSG_DELTREE_ASK_DIRECTORY
                                                       : MSG_DELTREE_ASK_FILE,
                                     {target}));
                int key = askKey("YN");
                if (key == KEY_BREAK) return 1;
                if (key != 0) continue;
            }
            showText(MSG_DELTREE_DELETING, {target});
            if (uint16_t error = deleteEntry(target, entry.directory())) {
                reportDosError(DELTREE, error, target);
                failed = true;
            }
        }
    }
    return failed ? 1 : 0;
}

}  // namespace kernel

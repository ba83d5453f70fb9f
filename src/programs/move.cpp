// MOVE [/Y | /-Y] files[,...] target: moves files into a directory or to a new name, and
// renames a directory where it stands. Across drives a file is copied whole first and its
// source deleted only then; a replaced target is swapped in only once the copy is complete.
// COPYCMD's /Y or /-Y as for COPY. Exit code 0, or 1 when something could not be moved.
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "programs/program_texts.h"
#include "programs/program_tools.h"
#include "programs/utilities.h"

namespace kernel {

namespace {

constexpr uint16_t MSG_MOVE_HELP = 330;
constexpr uint16_t MSG_MOVE_LINE = 331;            // "%s => %s "
constexpr uint16_t MSG_MOVE_OK = 332;
constexpr uint16_t MSG_MOVE_DENIED = 333;
constexpr uint16_t MSG_MOVE_NO_SOURCE = 334;
constexpr uint16_t MSG_MOVE_NO_TARGET = 335;
constexpr uint16_t MSG_MOVE_DISK_FULL = 336;
constexpr uint16_t MSG_MOVE_MANY_TO_ONE = 337;
constexpr uint16_t MSG_MOVE_DIRECTORY_PLACE = 338;
constexpr uint16_t MSG_MOVE_ONTO_ITSELF = 339;

constexpr std::string_view MOVE = "MOVE";
constexpr uint8_t MOVE_DONE = 0;
constexpr uint8_t MOVE_FAILED = 1;

struct MoveRun {
    bool askOverwrite = true;
    bool failed = false;
};

uint16_t outcomeMessage(uint16_t error, bool targetSide) {
    if (error == ERROR_HANDLE_DISK_FULL) return MSG_MOVE_DISK_FULL;
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) return MSG_MOVE_DENIED;
    return targetSide ? MSG_MOVE_NO_TARGET : MSG_MOVE_NO_SOURCE;
}

// A name beside `to` that is free, for a copy that replaces `to` once it is complete.
std::string spareName(const std::string& to) {
    std::string directory, name;
    splitPath(to, directory, name);
    for (int n = 0; n < 1000; ++n) {
        std::string candidate = joinPath(directory, "MOVE$" + std::to_string(n) + ".TMP");
        if (!exists(candidate)) return candidate;
    }
    return {};
}

// Copies `from` to `to` (replacing it only when the copy is whole), then deletes `from`.
uint16_t moveAcross(const std::string& from, const std::string& to, bool& targetSide) {
    uint16_t attributes = 0;
    targetSide = false;
    if (uint16_t error = getAttributes(from.c_str(), attributes)) return error;
    if (attributes & ATTRIBUTE_READ_ONLY) return ERROR_ACCESS_DENIED;   // it could not go
    bool replacing = exists(to);
    std::string copy = replacing ? spareName(to) : to;
    if (copy.empty()) return targetSide = true, uint16_t(ERROR_CANNOT_MAKE);
    if (uint16_t error = copyWholeFile(from, copy, targetSide)) return error;
    if (replacing) {
        uint16_t error = deleteFile(to.c_str());
        if (!error) error = renameFile(copy.c_str(), to.c_str());
        if (error) {
            deleteFile(copy.c_str());
            targetSide = true;
            return error;
        }
    }
    if (uint16_t error = deleteFile(from.c_str())) {
        deleteFile(to.c_str());   // the source stays; its copy must not be a second one
        return error;
    }
    return DOS_OK;
}

// A rename; a target that is there is put aside first and given back when the rename fails.
uint16_t moveWithin(const std::string& from, const std::string& to, bool& targetSide) {
    targetSide = false;
    if (!exists(to)) return renameFile(from.c_str(), to.c_str());
    targetSide = true;
    std::string aside = spareName(to);
    if (aside.empty()) return ERROR_CANNOT_MAKE;
    if (uint16_t error = renameFile(to.c_str(), aside.c_str())) return error;
    if (uint16_t error = renameFile(from.c_str(), to.c_str())) {
        renameFile(aside.c_str(), to.c_str());
        targetSide = false;
        return error;
    }
    deleteFile(aside.c_str());
    return DOS_OK;
}

void moveFile(MoveRun& run, const std::string& from, const std::string& to) {
    std::string fromFull = fullName(from), toFull = fullName(to);
    if (fromFull == toFull || sameFile(fromFull.c_str(), toFull.c_str())) {
        writeOut(programText(MSG_MOVE_LINE, {fromFull, toFull}));
        showText(MSG_MOVE_ONTO_ITSELF);
        run.failed = true;
        return;
    }
    if (run.askOverwrite && exists(toFull)) {
        writeOut(programText(MSG_PROGRAM_OVERWRITE_QUESTION, {toFull}));
        int key = askKey("YNA");
        if (key == KEY_ENDED || key == KEY_BREAK || key == 1) return;
        if (key == 2) run.askOverwrite = false;
    }
    writeOut(programText(MSG_MOVE_LINE, {fromFull, toFull}));
    bool targetSide = false;
    uint16_t error = fromFull[0] == toFull[0] ? moveWithin(fromFull, toFull, targetSide)
                                              : moveAcross(fromFull, toFull, targetSide);
    if (error) {
        showText(outcomeMessage(error, targetSide));
        run.failed = true;
        return;
    }
    showText(MSG_MOVE_OK);
}

void moveDirectory(MoveRun& run, const std::string& from, const std::string& to) {
    std::string fromFull = fullName(from), toFull = fullName(to);
    writeOut(programText(MSG_MOVE_LINE, {fromFull, toFull}));
    std::string fromParent, toParent, name;
    splitPath(fromFull, fromParent, name);
    splitPath(toFull, toParent, name);
    if (fromParent != toParent) {
        showText(MSG_MOVE_DIRECTORY_PLACE);
        run.failed = true;
        return;
    }
    if (uint16_t error = renameFile(fromFull.c_str(), toFull.c_str())) {
        showText(outcomeMessage(error, error == ERROR_ACCESS_DENIED));
        run.failed = true;
        return;
    }
    showText(MSG_MOVE_OK);
}

}  // namespace

uint8_t runMove(std::string_view arguments) {
    int overwrite = 0;
    std::vector<std::string> names;
    for (const FilterWord& word : splitFilterWords(arguments)) {
        if (isSwitch(word)) {
            std::string name = switchName(word);
            if (name == "?") {
                showText(MSG_MOVE_HELP);
                return MOVE_DONE;
            }
            if (name == "Y") overwrite = 1;
            else if (name == "-Y") overwrite = -1;
            else {
                reportError(MOVE, MSG_PROGRAM_INVALID_SWITCH, word.text);
                return MOVE_FAILED;
            }
            continue;
        }
        // "A.TXT,B.TXT" names two sources.
        size_t start = 0;
        while (start <= word.text.size()) {
            size_t comma = word.text.find(',', start);
            if (comma == std::string::npos) comma = word.text.size();
            if (comma > start) names.push_back(word.text.substr(start, comma - start));
            start = comma + 1;
        }
    }
    if (names.size() < 2) {
        reportError(MOVE, MSG_PROGRAM_PARAMETER_MISSING);
        return MOVE_FAILED;
    }
    MoveRun run;
    run.askOverwrite = askBeforeOverwrite(overwrite);
    std::string target = names.back();
    names.pop_back();
    bool targetIsDirectory = isDirectory(target);

    // One source directory named plainly, to a name not there: a rename.
    if (names.size() == 1 && !hasWildcard(names[0]) && isDirectory(names[0]) &&
        !targetIsDirectory) {
        moveDirectory(run, names[0], target);
        return run.failed ? MOVE_FAILED : MOVE_DONE;
    }

    struct Planned {
        std::string from, to;
    };
    std::vector<Planned> plan;
    for (const std::string& source : names) {
        std::string directory, pattern;
        splitPath(source, directory, pattern);
        std::vector<FoundEntry> found;
        uint16_t error = findEntries(source, 0, found);
        if (error || found.empty()) {
            reportDosError(MOVE, error ? error : uint16_t(ERROR_FILE_NOT_FOUND), upcased(source));
            run.failed = true;
            continue;
        }
        for (const FoundEntry& entry : found)
            plan.push_back({joinPath(directory, entry.name),
                            targetIsDirectory ? joinPath(target, entry.name) : target});
    }
    if (!targetIsDirectory && plan.size() > 1) {
        showErrorText(MSG_MOVE_MANY_TO_ONE, {MOVE});
        return MOVE_FAILED;
    }
    if (!targetIsDirectory && !plan.empty() && (target.back() == '\\' || target.back() == '/')) {
        reportError(MOVE, MSG_PROGRAM_PATH_NOT_FOUND, upcased(target));
        return MOVE_FAILED;
    }
    for (const Planned& step : plan) {
        if (breakRequested()) return MOVE_FAILED;
        moveFile(run, step.from, step.to);
    }
    return run.failed ? MOVE_FAILED : MOVE_DONE;
}

}  // namespace kernel

// XCOPY source [target] [/A | /M] [/D:date] [/P] [/S [/E]] [/V] [/W] [/Y | /-Y]: copies
// files and directory trees. A target that does not exist is asked about (file or
// directory). Exit codes: 0 done, 1 no files found, 2 Ctrl-C, 4 initialisation error
// (syntax, drive, path, a cyclic copy), 5 a write failed.
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "programs/program_texts.h"
#include "programs/program_tools.h"
#include "programs/utilities.h"

namespace kernel {

namespace {

constexpr uint16_t MSG_XCOPY_HELP = 310;
constexpr uint16_t MSG_XCOPY_READING = 311;
constexpr uint16_t MSG_XCOPY_COPIED = 312;
constexpr uint16_t MSG_XCOPY_FILE_OR_DIRECTORY = 313;
constexpr uint16_t MSG_XCOPY_CONFIRM = 314;
constexpr uint16_t MSG_XCOPY_PRESS_KEY = 315;
constexpr uint16_t MSG_XCOPY_CYCLIC = 316;
constexpr uint16_t MSG_XCOPY_ONTO_ITSELF = 317;
constexpr uint16_t MSG_XCOPY_INVALID_DATE = 318;
constexpr uint16_t MSG_XCOPY_NO_DIRECTORY = 319;

constexpr std::string_view XCOPY = "XCOPY";
constexpr uint8_t XCOPY_DONE = 0;
constexpr uint8_t XCOPY_NONE_FOUND = 1;
constexpr uint8_t XCOPY_BREAK = 2;
constexpr uint8_t XCOPY_INIT_ERROR = 4;
constexpr uint8_t XCOPY_WRITE_ERROR = 5;

struct XcopyOptions {
    bool archiveOnly = false;     // /A
    bool clearArchive = false;    // /M
    bool sinceDate = false;       // /D:date
    uint16_t date = 0;
    bool confirm = false;         // /P
    bool subdirectories = false;  // /S
    bool empty = false;           // /E
    bool waitFirst = false;       // /W
    int overwrite = 0;            // 1 /Y, -1 /-Y
    std::string source, target;
};

struct XcopyRun {
    XcopyOptions options;
    bool askOverwrite = true;
    std::string targetName;       // a single-file target, or a name pattern; "" keeps names
    size_t copied = 0;
    size_t found = 0;             // files that qualified, copied or not
    uint8_t result = XCOPY_DONE;
    bool stop = false;
};

constexpr int GO_ON = -1;

int readOptions(std::string_view arguments, XcopyOptions& options) {
    int names = 0;
    for (const FilterWord& word : splitFilterWords(arguments)) {
        if (!isSwitch(word)) {
            if (names == 0) options.source = word.text;
            else if (names == 1) options.target = word.text;
            else {
                reportError(XCOPY, MSG_PROGRAM_TOO_MANY_PARAMETERS, word.text);
                return XCOPY_INIT_ERROR;
            }
            ++names;
            continue;
        }
        std::string name = switchName(word);
        if (name == "?") {
            showText(MSG_XCOPY_HELP);
            return XCOPY_DONE;
        }
        if (name == "A") options.archiveOnly = true;
        else if (name == "M") options.clearArchive = true;
        else if (name == "P") options.confirm = true;
        else if (name == "S") options.subdirectories = true;
        else if (name == "E") options.empty = true;
        else if (name == "V") {}   // every write is checked by the host already
        else if (name == "W") options.waitFirst = true;
        else if (name == "Y") options.overwrite = 1;
        else if (name == "-Y") options.overwrite = -1;
        else if (name.size() > 2 && name.compare(0, 2, "D:") == 0) {
            if (!parseDosDate(name.substr(2), options.date)) {
                showErrorText(MSG_XCOPY_INVALID_DATE, {XCOPY});
                return XCOPY_INIT_ERROR;
            }
            options.sinceDate = true;
        } else {
            reportError(XCOPY, MSG_PROGRAM_INVALID_SWITCH, word.text);
            return XCOPY_INIT_ERROR;
        }
    }
    if (names == 0) {
        reportError(XCOPY, MSG_PROGRAM_PARAMETER_MISSING);
        return XCOPY_INIT_ERROR;
    }
    if (options.empty && !options.subdirectories) options.empty = false;
    return GO_ON;
}

bool wanted(const XcopyOptions& options, const FoundEntry& entry) {
    if ((options.archiveOnly || options.clearArchive) && !(entry.attributes & ATTRIBUTE_ARCHIVE))
        return false;
    return !options.sinceDate || entry.date >= options.date;
}

// Ends the run with `result` (0 when the input ended at a question: nothing more is asked).
void stopRun(XcopyRun& run, uint8_t result) {
    run.result = result;
    run.stop = true;
}

// Asks the question shown and takes the answer; the key's position, or -1 after the run
// was stopped by Ctrl-C or the end of the input.
int answer(XcopyRun& run, const std::string& question, std::string_view keys) {
    writeOut(question);
    int key = askKey(keys);
    if (key == KEY_BREAK) stopRun(run, XCOPY_BREAK);
    else if (key == KEY_ENDED) stopRun(run, XCOPY_DONE);
    return run.stop ? -1 : key;
}

// Copies one file, unless a question says no; sets `stop` when the run must end.
void copyOne(XcopyRun& run, const std::string& from, const FoundEntry& entry,
             const std::string& targetDirectory) {
    std::string name = run.targetName.empty() ? entry.name
                       : hasWildcard(run.targetName) ? applyNamePattern(run.targetName, entry.name)
                                                     : run.targetName;
    std::string to = joinPath(targetDirectory, name);
    if (run.options.confirm &&
        answer(run, programText(MSG_XCOPY_CONFIRM, {upcased(from)}), "YN") != 0)
        return;
    if (sameFile(from.c_str(), to.c_str())) {   // another name of the same file
        showErrorText(MSG_XCOPY_ONTO_ITSELF, {XCOPY});
        return stopRun(run, XCOPY_INIT_ERROR);
    }
    if (run.askOverwrite && exists(to)) {
        int key = answer(run, programText(MSG_PROGRAM_OVERWRITE_QUESTION, {upcased(to)}), "YNA");
        if (key < 0 || key == 1) return;
        if (key == 2) run.askOverwrite = false;
    }
    if (makeDirectories(targetDirectory) != DOS_OK) {
        showErrorText(MSG_XCOPY_NO_DIRECTORY, {XCOPY, upcased(targetDirectory)});
        return stopRun(run, XCOPY_WRITE_ERROR);
    }
    if (!run.options.confirm) writeOut(upcased(from) + "\r\n");
    bool wroteTarget = false;
    if (uint16_t error = copyWholeFile(from, to, wroteTarget)) {
        reportDosError(XCOPY, error, upcased(wroteTarget ? to : from));
        return stopRun(run, XCOPY_WRITE_ERROR);
    }
    ++run.copied;
    if (run.options.clearArchive)
        setAttributes(from.c_str(), uint8_t(entry.attributes & ~(ATTRIBUTE_ARCHIVE |
                                                                  ATTRIBUTE_DIRECTORY)));
}

// The files of one directory, then (with /S) its subdirectories.
void copyDirectory(XcopyRun& run, const std::string& sourceDirectory, const std::string& pattern,
                   const std::string& targetDirectory) {
    std::vector<FoundEntry> files;
    findEntries(joinPath(sourceDirectory, pattern), 0, files);
    for (const FoundEntry& entry : files) {
        if (breakRequested()) stopRun(run, XCOPY_BREAK);
        if (run.stop) return;
        if (!wanted(run.options, entry)) continue;
        ++run.found;
        copyOne(run, joinPath(sourceDirectory, entry.name), entry, targetDirectory);
    }
    if (!run.options.subdirectories) return;
    std::vector<FoundEntry> directories;
    findEntries(joinPath(sourceDirectory, "*.*"), ATTRIBUTE_DIRECTORY, directories);
    for (const FoundEntry& entry : directories) {
        if (!entry.directory() || run.stop) continue;
        std::string below = joinPath(targetDirectory, entry.name);
        if (run.options.empty && makeDirectories(below) != DOS_OK) {
            showErrorText(MSG_XCOPY_NO_DIRECTORY, {XCOPY, upcased(below)});
            return stopRun(run, XCOPY_WRITE_ERROR);
        }
        copyDirectory(run, joinPath(sourceDirectory, entry.name), pattern, below);
    }
}

// "C:\A" lies inside "C:\A" or "C:\A\B".
bool inside(const std::string& inner, const std::string& outer) {
    if (inner == outer) return true;
    std::string prefix = outer.back() == '\\' ? outer : outer + "\\";
    return inner.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

uint8_t runXcopy(std::string_view arguments) {
    XcopyRun run;
    XcopyOptions& options = run.options;
    if (int stop = readOptions(arguments, options); stop != GO_ON) return uint8_t(stop);
    run.askOverwrite = askBeforeOverwrite(options.overwrite);

    // The source: a directory stands for all its files.
    std::string sourceDirectory, pattern;
    if (!hasWildcard(options.source) && isDirectory(options.source)) {
        sourceDirectory = options.source;
        pattern = "*.*";
    } else {
        splitPath(options.source, sourceDirectory, pattern);
        if (pattern.empty()) pattern = "*.*";
    }
    std::string sourceFull = fullName(sourceDirectory.empty() ? "." : sourceDirectory);
    if (sourceFull.empty() || !isDirectory(sourceFull)) {
        uint16_t attributes = 0;
        uint16_t error = getAttributes(options.source.c_str(), attributes);
        reportDosError(XCOPY, error == ERROR_INVALID_DRIVE ? error : uint16_t(ERROR_PATH_NOT_FOUND),
                       upcased(options.source));
        return XCOPY_INIT_ERROR;
    }

    // The target: a directory (existing, or named with a trailing '\'), else a file name or
    // a name pattern; a name that is nothing yet is asked about.
    std::string target = options.target.empty() ? "." : options.target;
    std::string targetDirectory = target;
    bool endsInSlash = target.back() == '\\' || target.back() == '/';
    if (!endsInSlash && !isDirectory(target)) {
        std::string directory, name;
        splitPath(target, directory, name);
        bool asFile = hasWildcard(name) || exists(target);
        if (!asFile) {
            writeOut(programText(MSG_XCOPY_FILE_OR_DIRECTORY, {upcased(target)}));
            int key = askKey("FD");
            if (key < 0) return key == KEY_BREAK ? XCOPY_BREAK : XCOPY_INIT_ERROR;
            asFile = key == 0;
        }
        if (asFile) {
            targetDirectory = directory.empty() ? "." : directory;
            run.targetName = name;
        }
    }
    std::string targetFull = fullName(targetDirectory);
    if (targetFull.empty() || (!isValidDrive(uint8_t(targetFull[0] - 'A')))) {
        reportError(XCOPY, MSG_PROGRAM_INVALID_DRIVE, upcased(target));
        return XCOPY_INIT_ERROR;
    }
    if (targetFull == sourceFull && (run.targetName.empty() ||
                                     applyNamePattern(run.targetName, pattern) == pattern)) {
        showErrorText(MSG_XCOPY_ONTO_ITSELF, {XCOPY});
        return XCOPY_INIT_ERROR;
    }
    if (options.subdirectories && inside(targetFull, sourceFull)) {
        showErrorText(MSG_XCOPY_CYCLIC, {XCOPY});
        return XCOPY_INIT_ERROR;
    }

    if (options.waitFirst) {
        showText(MSG_XCOPY_PRESS_KEY);
        uint8_t ch = 0;
        bool got = readInputByte(ch);
        writeOut("\r\n");
        if (got && ch == 3) return writeOut("^C\r\n"), XCOPY_BREAK;
    }
    showText(MSG_XCOPY_READING);
    copyDirectory(run, sourceDirectory, pattern, targetDirectory);
    if (run.result == XCOPY_DONE && run.found == 0) {
        reportError(XCOPY, MSG_PROGRAM_FILE_NOT_FOUND, upcased(options.source));
        run.result = XCOPY_NONE_FOUND;
    }
    showText(MSG_XCOPY_COPIED, {padLeft(std::to_string(run.copied), 9)});
    return run.result;
}

}  // namespace kernel

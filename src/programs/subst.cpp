// SUBST [d: [drive:]path] | [d: /D]: a directory of a drive shown as a drive letter of its
// own (always inside the folder of the drive it belongs to), the end of one, or with no
// arguments the list of them. Exit code 0, or 1 after an error.
#include "kernel/dos_errors.h"
#include "kernel/files/drives.h"
#include "kernel/files/files.h"
#include "programs/program_texts.h"
#include "programs/program_tools.h"
#include "programs/utilities.h"

namespace kernel {

namespace {

constexpr uint16_t MSG_SUBST_HELP = 420;
constexpr uint16_t MSG_SUBST_LINE = 421;            // "%s: => %s\n"
constexpr uint16_t MSG_SUBST_DRIVE_USED = 422;
constexpr uint16_t MSG_SUBST_NOT_SUBSTITUTED = 423;

constexpr std::string_view SUBST = "SUBST";

// "X:" alone gives the drive index (0 = A); 0xFF otherwise.
uint8_t driveOf(std::string_view text) {
    if (text.size() != 2 || text[1] != ':') return 0xFF;
    char letter = char(text[0] & ~0x20);
    return letter >= 'A' && letter <= 'Z' ? uint8_t(letter - 'A') : 0xFF;
}

}  // namespace

uint8_t runSubst(std::string_view arguments) {
    std::vector<std::string> names;
    bool remove = false;
    for (const FilterWord& word : splitFilterWords(arguments)) {
        if (isSwitch(word)) {
            std::string name = switchName(word);
            if (name == "?") {
                showText(MSG_SUBST_HELP);
                return 0;
            }
            if (name != "D") {
                reportError(SUBST, MSG_PROGRAM_INVALID_SWITCH, word.text);
                return 1;
            }
            remove = true;
        } else {
            names.push_back(word.text);
        }
    }
    if (names.empty() && !remove) {
        for (uint8_t drive = 0; drive < DRIVE_COUNT; ++drive) {
            char path[MAX_DOS_PATH];
            if (substitutedPath(drive, path))
                showText(MSG_SUBST_LINE, {std::string(1, char('A' + drive)), path});
        }
        return 0;
    }
    if (names.empty()) {
        reportError(SUBST, MSG_PROGRAM_PARAMETER_MISSING);
        return 1;
    }
    uint8_t drive = driveOf(names[0]);
    if (drive == 0xFF) {
        reportError(SUBST, MSG_PROGRAM_INVALID_PARAMETER, names[0]);
        return 1;
    }
    if (remove) {
        if (names.size() > 1) {
            reportError(SUBST, MSG_PROGRAM_TOO_MANY_PARAMETERS, names[1]);
            return 1;
        }
        if (removeSubstitute(drive) != DOS_OK) {
            showErrorText(MSG_SUBST_NOT_SUBSTITUTED, {SUBST, upcased(names[0])});
            return 1;
        }
        return 0;
    }
    if (names.size() != 2) {
        if (names.size() < 2) reportError(SUBST, MSG_PROGRAM_PARAMETER_MISSING);
        else reportError(SUBST, MSG_PROGRAM_TOO_MANY_PARAMETERS, names[2]);
        return 1;
    }
    if (drive == SYSTEM_DRIVE || isValidDrive(drive)) {
        showErrorText(MSG_SUBST_DRIVE_USED, {SUBST, upcased(names[0])});
        return 1;
    }
    if (uint16_t error = substituteDrive(drive, names[1].c_str())) {
        reportDosError(SUBST, error == ERROR_FILE_NOT_FOUND ? uint16_t(ERROR_PATH_NOT_FOUND) : error,
                       upcased(names[1]));
        return 1;
    }
    return 0;
}

}  // namespace kernel

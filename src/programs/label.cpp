// LABEL [drive:][label]: sets, changes or removes a drive's volume label. Without a label it
// shows the present one and asks for the new one; an empty answer asks whether to remove it.
// The label stays with the drive's host folder across sessions. Exit code 0, or 1.
#include <cstdio>

#include "kernel/dos_errors.h"
#include "kernel/files/drives.h"
#include "kernel/files/files.h"
#include "programs/program_texts.h"
#include "programs/program_tools.h"
#include "programs/utilities.h"

namespace kernel {

namespace {

// A label typed on the command line goes straight to `store`; without one the present label and
// serial number are shown and a prompt loop takes over. Both ways end in `store`, which checks the
// text, writes it and turns each DOS error into a message and exit code 1. Drives are counted from
// 0 for A: throughout, except in the calls that read the label and serial, which take the number
// plus one. Text is put into upper case before it is checked, and an empty label passed to `store`
// is the request to remove it.
constexpr uint16_t MSG_LABEL_SUBSTITUTED = 429;
constexpr uint16_t MSG_LABEL_HELP = 430;
constexpr uint16_t MSG_LABEL_IS = 431;
constexpr uint16_t MSG_LABEL_NONE = 432;
constexpr uint16_t MSG_LABEL_SERIAL = 433;
constexpr uint16_t MSG_LABEL_ASK = 434;
constexpr uint16_t MSG_LABEL_ASK_DELETE = 435;
constexpr uint16_t MSG_LABEL_BAD_CHARACTERS = 436;
constexpr uint16_t MSG_LABEL_TOO_LONG = 437;
constexpr uint16_t MSG_LABEL_CANNOT_KEEP = 438;
constexpr uint16_t MSG_LABEL_WRITE_PROTECTED = 439;

constexpr std::string_view LABEL = "LABEL";
// Counted in bytes, the size of a DOS directory entry's name and extension, 8 + 3.
constexpr size_t LABEL_LENGTH = 11;
constexpr std::string_view NOT_IN_LABELS = "*?/\\|.,;:+=[]<>\"";

// The cast to uint8_t matters: where char is signed, bytes from 0x80 up would be negative and be
// refused as control characters. Blanks pass, and so does the empty label used for removal.
bool validLabel(const std::string& label) {
    for (char ch : label)
        if (uint8_t(ch) < ' ' || NOT_IN_LABELS.find(ch) != std::string_view::npos) return false;
    return true;
}

// Expects the label in upper case already. The characters are checked before the length, so a
// label wrong in both ways is reported for its characters.
uint8_t store(uint8_t drive, const std::string& label) {
    if (!validLabel(label)) {
        showErrorText(MSG_LABEL_BAD_CHARACTERS, {LABEL});
        return 1;
    }
    if (label.size() > LABEL_LENGTH) {
        showErrorText(MSG_LABEL_TOO_LONG, {LABEL});
        return 1;
    }
    uint16_t error = writeVolumeLabel(drive, label.c_str());
    if (error == ERROR_NOT_SUPPORTED) {
        showErrorText(MSG_LABEL_CANNOT_KEEP, {LABEL});
        return 1;
    }
    if (error == ERROR_WRITE_PROTECT || error == ERROR_FAIL_I24) {
        showErrorText(MSG_LABEL_WRITE_PROTECTED, {LABEL});
        return 1;
    }
    // Errors without a message of their own are reported with the drive's name, so drive 2 gives
    // "C:".
    if (error) {
        reportDosError(LABEL, error, std::string(1, char('A' + drive)) + ":");
        return 1;
    }
    return 0;
}

}  // namespace

uint8_t runLabel(std::string_view arguments) {
    // Everything after an optional "X:" is the label, blanks inside included.
    size_t start = arguments.find_first_not_of(" \t");
    std::string_view rest = start == std::string_view::npos ? std::string_view()
                                                            : arguments.substr(start);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    if (rest == "/?") {
        showText(MSG_LABEL_HELP);
        return 0;
    }
    // A slash can never begin a label, since it is among the refused characters, so the word is
    // reported as a bad switch.
    if (!rest.empty() && rest[0] == '/') {
        reportError(LABEL, MSG_PROGRAM_INVALID_SWITCH, rest);
        return 1;
    }
    uint8_t drive = getCurrentDrive();
    if (rest.size() >= 2 && rest[1] == ':') {
        // Clearing bit 0x20 turns 'c' (0x63) into 'C' (0x43). Other characters do not land between
        // 'A' and 'Z' this way: '1' (0x31) becomes 0x11 and gives 0xFF, no drive.
        char letter = char(rest[0] & ~0x20);
        drive = letter >= 'A' && letter <= 'Z' ? uint8_t(letter - 'A') : 0xFF;
        if (drive == 0xFF || !isValidDrive(drive)) {
            reportError(LABEL, MSG_PROGRAM_INVALID_DRIVE, upcased(rest.substr(0, 2)));
            return 1;
        }
        rest.remove_prefix(2);
        char shown[MAX_DOS_PATH];
        if (substitutedPath(drive, shown)) {   // the label belongs to the drive it shows
            showErrorText(MSG_LABEL_SUBSTITUTED, {LABEL});
            return 1;
        }
        while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
    }
    // "C:" alone leaves nothing here and goes on to the prompts, while "C: my disk" stores "MY
    // DISK".
    if (!rest.empty()) return store(drive, upcased(rest));

    // Eleven characters and the terminating zero.
    char label[12] = {};
    uint32_t serial = 0;
    if (uint16_t error = getVolumeLabel(uint8_t(drive + 1), label)) {
        reportDosError(LABEL, error, std::string(1, char('A' + drive)) + ":");
        return 1;
    }
    std::string letter(1, char('A' + drive));
    if (label[0]) showText(MSG_LABEL_IS, {letter, label});
    else showText(MSG_LABEL_NONE, {letter});
    // The serial is extra information: when it cannot be read, its line is left out and the
    // prompts still follow. 0x1A2B3C4D is shown as 1A2B-3C4D, nine characters and a zero in
    // `text`.
    if (getVolumeSerial(uint8_t(drive + 1), serial) == DOS_OK) {
        char text[10];
        std::snprintf(text, sizeof text, "%04X-%04X", unsigned(serial >> 16),
                      unsigned(serial & 0xFFFF));
        showText(MSG_LABEL_SERIAL, {text});
    }
    // Only a label that fails the checks leads to another round; each other path returns.
    for (;;) {
        writeOut(programText(MSG_LABEL_ASK));
        std::string answer;
        // No answer could be read, so the label stays as it is and asking again would not help.
        if (!readAnswerLine(answer)) return 0;
        size_t first = answer.find_first_not_of(" \t");
        answer = first == std::string::npos ? "" : upcased(answer.substr(first));
        while (!answer.empty() && answer.back() == ' ') answer.pop_back();
        if (!answer.empty()) {
            // Checked here as well as in `store`, because `store` would end the program with 1
            // where the user should get another try.
            if (!validLabel(answer) || answer.size() > LABEL_LENGTH) {
                showErrorText(validLabel(answer) ? MSG_LABEL_TOO_LONG : MSG_LABEL_BAD_CHARACTERS,
                              {LABEL});
                continue;
            }
            return store(drive, answer);
        }
        // Without a present label an empty answer leaves nothing to remove.
        if (!label[0]) return 0;
        writeOut(programText(MSG_LABEL_ASK_DELETE));
        int key = askKey("YN");
        // Only the result 0 leads to removal; any other value keeps the label.
        if (key != 0) return 0;
        return store(drive, "");
    }
}

}  // namespace kernel

// The file programs' shared pieces: switches, key questions, environment look-up, pattern
// searches over the kernel's find first/next, DOS path pieces and whole-file copies.
#include "programs/program_tools.h"

#include <cstring>

#include "kernel/console/console.h"
#include "kernel/country/country.h"
#include "kernel/cpu/cpu.h"
#include "kernel/dos_errors.h"
#include "kernel/files/drives.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"
#include "kernel/memory/address_space.h"
#include "kernel/process/process.h"
#include "programs/program_texts.h"

namespace kernel {

namespace {

// Gives the file programs their common helpers, mostly thin layers over the kernel's file, console
// and country calls. Key questions and redirected answer lines draw on readInputByte, which hides
// whether handle 0 is the console or a file, while path tests resolve names through fullName
// first. Failures travel up as DOS error codes, zero meaning success, until reportDosError turns
// one into a message. Nothing is remembered here between calls.
constexpr uint8_t KEY_CTRL_C = 3;
constexpr uint8_t CTRL_Z = 0x1A;
constexpr uint16_t COPY_PIECE = 0xFE00;
constexpr uint16_t ENVIRONMENT_BYTES = 0x8000;

}  // namespace

bool standardInputIsConsole() {
    uint16_t info = 0;
    // For a file, the low bits of the DOS device word hold a drive number, so the console bit
    // counts only together with the device bit.
    return getDeviceInformation(0, info) == DOS_OK && (info & DEVICE_INFO_DEVICE) &&
           (info & DEVICE_INFO_CONSOLE_INPUT);
}

// One byte of standard input; false at its end.
bool readInputByte(uint8_t& ch) {
    if (standardInputIsConsole()) {
        ch = consoleReadChar(false, false);
        // A zero byte also starts an extended key, so it means the end only when the keyboard has
        // ended too.
        return !(ch == 0 && keyboardInputEnded());
    }
    uint16_t done = 0;
    if (readHandle(0, &ch, 1, done) != DOS_OK || done == 0) return false;
    // Ctrl-Z ends redirected text as usual in DOS. On the console branch it is handed on as an
    // ordinary byte.
    return ch != CTRL_Z;
}

void reportError(std::string_view program, uint16_t id, std::string_view detail) {
    showErrorText(id, {program, detail});
}

void reportDosError(std::string_view program, uint16_t error, std::string_view name) {
    // Codes without a case below, such as a read fault, are reported as access denied.
    uint16_t id = MSG_PROGRAM_ACCESS_DENIED;
    switch (error) {
    case ERROR_FILE_NOT_FOUND: id = MSG_PROGRAM_FILE_NOT_FOUND; break;
    case ERROR_PATH_NOT_FOUND: id = MSG_PROGRAM_PATH_NOT_FOUND; break;
    case ERROR_INVALID_DRIVE: id = MSG_PROGRAM_INVALID_DRIVE; break;
    case ERROR_HANDLE_DISK_FULL: id = MSG_PROGRAM_DISK_FULL; break;
    default: break;
    }
    reportError(program, id, name);
}

// Works from the deepest existing directory down: for "C:\A\B" with no A, the call for "C:\A" runs
// first, then B is made. Parents already made stay when a later step fails.
uint16_t makeDirectories(const std::string& given) {
    std::string path = given;
    // Trailing separators go, but "C:\" keeps its own, since "C:" would mean the drive's current
    // directory.
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') &&
           path[path.size() - 2] != ':')
        path.pop_back();
    if (isDirectory(path)) return DOS_OK;
    std::string parent, name;
    splitPath(path, parent, name);
    // The recursion ends here for a root that is not there: "X:\" splits into itself and an empty
    // name.
    if (name.empty()) return ERROR_PATH_NOT_FOUND;
    if (!parent.empty() && !isDirectory(parent))
        if (uint16_t error = makeDirectories(parent)) return error;
    return makeDirectory(path.c_str());
}

bool isSwitch(const FilterWord& word) {
    return !word.quoted && !word.text.empty() && word.text[0] == '/';
}

// Call it only for a word that isSwitch accepted, as substr(1) throws on empty text. "/-y" gives
// "-Y".
std::string switchName(const FilterWord& word) { return upcased(word.text.substr(1)); }

// Returns the position in `keys`, so with "YNA" Y is 0 and A is 2. `keys` must be in capitals,
// because the typed byte is upcased before the search. Other bytes are passed over silently,
// including the CR LF left behind by an earlier redirected answer.
int askKey(std::string_view keys) {
    for (;;) {
        uint8_t ch = 0;
        if (unwinding() || !readInputByte(ch)) {
            writeOut("\r\n");
            return KEY_ENDED;
        }
        if (ch == KEY_CTRL_C) {
            writeOut("^C\r\n");
            return KEY_BREAK;
        }
        if (ch == 0) {   // an extended key: its scan code follows and is no answer
            readInputByte(ch);
            continue;
        }
        size_t at = keys.find(char(upcase(ch)));
        if (ch != 0 && at != std::string_view::npos) {
            std::string echo(1, keys[at]);
            writeOut(echo + "\r\n");
            return int(at);
        }
    }
}

bool readAnswerLine(std::string& line) {
    line.clear();
    if (standardInputIsConsole()) {
        // Laid out as for DOS buffered input: capacity in byte 0, length read in byte 1, the text
        // from byte 2.
        uint8_t buffer[2 + 128 + 1] = {128};
        consoleReadLine(buffer);
        // Enter alone also gives length 0 and is a valid empty answer, so the keyboard's end is
        // asked for as well.
        if (buffer[1] == 0 && keyboardInputEnded()) return false;
        line.assign(reinterpret_cast<const char*>(buffer + 2), buffer[1]);
        writeOut("\n");   // the line's CR was echoed already
        return true;
    }
    uint8_t ch = 0;
    // Tells a blank line (true, empty text) from the end of input (false). A last line without LF
    // still counts.
    bool any = false;
    while (readInputByte(ch)) {
        any = true;
        if (ch == '\n') break;
        if (ch != '\r') line += char(ch);
    }
    return any;
}

// `name` must be given in capitals, as only the stored name is upcased. The strings lie end to
// end, each closed by a zero, and an empty one ends the list; the byte limit stops the walk if
// that end is not found.
bool environmentValue(std::string_view name, std::string& value) {
    uint16_t segment = readWord(currentPsp(), PSP_ENVIRONMENT);
    if (segment == 0) return false;
    const char* text = reinterpret_cast<const char*>(hostAddress(segment, 0));
    size_t at = 0;
    while (at < ENVIRONMENT_BYTES && text[at]) {
        std::string_view entry(text + at, strnlen(text + at, ENVIRONMENT_BYTES - at));
        size_t equals = entry.find('=');
        if (equals != std::string_view::npos && upcased(entry.substr(0, equals)) == name) {
            value = std::string(entry.substr(equals + 1));
            return true;
        }
        at += entry.size() + 1;
    }
    return false;
}

bool askBeforeOverwrite(int given) {
    // The command line wins over COPYCMD: 1 (/Y) gives false, -1 (/-Y) gives true. Within COPYCMD
    // the last switch decides.
    if (given != 0) return given < 0;
    std::string setting;
    bool ask = true;
    if (environmentValue("COPYCMD", setting)) {
        for (const FilterWord& word : splitFilterWords(setting)) {
            std::string name = isSwitch(word) ? switchName(word) : "";
            if (name == "Y") ask = false;
            else if (name == "-Y") ask = true;
        }
    }
    return ask;
}

uint16_t findEntries(const std::string& pattern, uint8_t attributes,
                     std::vector<FoundEntry>& found) {
    FindRecord record{};
    uint8_t* dta = reinterpret_cast<uint8_t*>(&record);
    // The record carries the search position from findFirst to each findNext, so the same one must
    // serve the whole loop.
    uint16_t error = findFirst(pattern.c_str(), attributes, dta);
    while (error == DOS_OK) {
        std::string name = record.name;
        if (name != "." && name != "..")
            found.push_back({name, record.attribute, record.time, record.date, record.size});
        error = findNext(dta);
    }
    // No match counts as success with nothing added, so callers test `found` for emptiness, as
    // runMove does. A missing path is still returned as an error.
    return error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND ? uint16_t(DOS_OK)
                                                                         : error;
}

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string result(directory);
    // After a colon no backslash is added: "C:" and "A.TXT" give "C:A.TXT", still relative to the
    // drive's current directory.
    if (!result.empty() && result.back() != '\\' && result.back() != '/' && result.back() != ':')
        result += '\\';
    result += name;
    return result;
}

void splitPath(std::string_view path, std::string& directory, std::string& name) {
    size_t cut = path.find_last_of("\\/:");
    if (cut == std::string_view::npos) {
        directory.clear();
        name = std::string(path);
        return;
    }
    // "C:\NAME" and "\NAME" keep their root, "DIR\NAME" gives "DIR".
    bool root = path[cut] == ':' || cut == 0 || (cut == 2 && path[1] == ':');
    directory = std::string(path.substr(0, root ? cut + 1 : cut));
    name = std::string(path.substr(cut + 1));
}

bool hasWildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

// An empty result means the name could not be resolved; the error code itself is dropped.
std::string fullName(const std::string& path) {
    char result[MAX_DOS_PATH] = {};
    if (canonicalName(path.c_str(), result) != DOS_OK) return {};
    return result;
}

bool isDirectory(const std::string& path) {
    std::string full = fullName(path);
    // A root has no directory entry to read attributes from, so a valid drive is enough; "C:\"
    // asks for drive 2.
    if (full.size() == 3 && full[1] == ':' && full[2] == '\\')
        return isValidDrive(uint8_t(full[0] - 'A'));
    uint16_t attributes = 0;
    return !full.empty() && getAttributes(full.c_str(), attributes) == DOS_OK &&
           (attributes & ATTRIBUTE_DIRECTORY);
}

bool exists(const std::string& path) {
    uint16_t attributes = 0;
    return isDirectory(path) || getAttributes(path.c_str(), attributes) == DOS_OK;
}

// Base and extension are built apart, each mask character acting on the same position of the name:
// "*.BAK" on "LETTER.TXT" gives "LETTER.BAK", and "NEW*" on "REPORT" gives "NEWORT". Whatever
// follows a '*' in its part is ignored.
std::string applyNamePattern(std::string_view pattern, std::string_view name) {
    auto parts = [](std::string_view text, std::string_view& base, std::string_view& extension) {
        size_t dot = text.find('.');
        base = text.substr(0, dot);
        extension = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    };
    auto apply = [](std::string_view mask, std::string_view part) {
        std::string out;
        for (size_t i = 0; i < mask.size(); ++i) {
            if (mask[i] == '*') {
                if (i < part.size()) out += part.substr(i);
                break;
            }
            if (mask[i] == '?') {
                if (i < part.size()) out += part[i];
            } else {
                out += mask[i];
            }
        }
        return out;
    };
    std::string_view maskBase, maskExtension, base, extension;
    parts(pattern, maskBase, maskExtension);
    parts(name, base, extension);
    std::string result = apply(maskBase, base);
    std::string tail = apply(maskExtension, extension);
    if (!tail.empty()) result += "." + tail;
    return result;
}

// `wroteTarget` tells the caller which side an error belongs to, so that the message can name the
// right one; it stays false for read errors.
uint16_t copyWholeFile(const std::string& from, const std::string& to, bool& wroteTarget) {
    wroteTarget = false;
    uint16_t attributes = 0;
    if (uint16_t error = getAttributes(from.c_str(), attributes)) return error;
    // The target's creation would empty the source when both are one file.
    if (sameFile(from.c_str(), to.c_str())) return wroteTarget = true, uint16_t(ERROR_ACCESS_DENIED);
    uint16_t source = 0, target = 0;
    if (uint16_t error = openFile(from.c_str(), 0, source)) return error;
    uint16_t error = createFile(to.c_str(), 0, target);
    if (error) {
        closeHandle(source);
        wroteTarget = true;
        return error;
    }
    std::string piece(COPY_PIECE, '\0');
    uint8_t* data = reinterpret_cast<uint8_t*>(piece.data());
    for (;;) {
        uint16_t got = 0, put = 0;
        if ((error = readHandle(source, data, COPY_PIECE, got)) || got == 0) break;
        if ((error = writeHandle(target, data, got, put)) || put != got) {
            // DOS reports a full disk as a short write without an error code.
            if (!error) error = ERROR_HANDLE_DISK_FULL;
            wroteTarget = true;
            break;
        }
    }
    // A copy cut off while the program is being ended must not pass as whole: the error gets it
    // deleted below and keeps moveAcross from deleting the source.
    if (unwinding() && !error) error = ERROR_READ_FAULT;
    uint16_t time = 0, date = 0;
    // Set after the last write, which would stamp the file with the current time.
    if (!error && getFileTime(source, time, date) == DOS_OK) setFileTime(target, time, date);
    closeHandle(source);
    if (closeHandle(target) != DOS_OK && !error) {
        error = ERROR_WRITE_FAULT;
        wroteTarget = true;
    }
    if (error) {
        // An older file at `to` is gone by now, as creation emptied it; moveAcross therefore
        // copies to a spare name when it replaces one.
        deleteFile(to.c_str());
        return error;
    }
    uint8_t kept = uint8_t(attributes & (ATTRIBUTE_READ_ONLY | ATTRIBUTE_HIDDEN |
                                         ATTRIBUTE_SYSTEM)) | ATTRIBUTE_ARCHIVE;
    setAttributes(to.c_str(), kept);
    return DOS_OK;
}

bool breakRequested() {
    // Tested first, so that an ended program neither waits for a key nor prints "^C".
    if (unwinding()) return true;   // the program was ended meanwhile (Abort, Ctrl-Break)
    if (!ctrlBreakPending()) return false;
    readKeyboard();
    writeOut("^C\r\n");
    return true;
}

bool parseDosDate(std::string_view text, uint16_t& date) {
    int parts[3] = {};
    size_t count = 0, digits = 0;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            // Four digits at most per part, which also keeps the sum below within an int.
            if (count >= 3 || ++digits > 4) return false;
            parts[count] = parts[count] * 10 + (ch - '0');
        } else if ((ch == '-' || ch == '/' || ch == '.') && digits > 0 && count < 2) {
            ++count;
            digits = 0;
        } else {
            return false;
        }
    }
    if (count != 2 || digits == 0) return false;
    CountryBlock country{};
    getCountryBlock(reinterpret_cast<uint8_t*>(&country));
    // The country decides the order: "2/3/24" is 2 March under format 1 and 3 February under the
    // default.
    int year, month, day;
    if (country.dateFormat == 1) day = parts[0], month = parts[1], year = parts[2];
    else if (country.dateFormat == 2) year = parts[0], month = parts[1], day = parts[2];
    else month = parts[0], day = parts[1], year = parts[2];
    // Two-digit years turn at 80: 80 is 1980, 79 is 2079.
    if (year < 100) year += year >= 80 ? 1900 : 2000;
    static constexpr int DAYS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The year must fit seven bits counted from 1980. The month is checked before it indexes DAYS,
    // where February has 29 days until the leap test.
    if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 ||
        day > DAYS[month - 1])
        return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    // Year, month and day take 7, 4 and 5 bits: 15 March 2024 is 44, 3 and 15, packed as 0x586F.
    date = uint16_t((year - 1980) << 9 | month << 5 | day);
    return true;
}

std::string groupedNumber(uint64_t value) {
    CountryBlock country{};
    getCountryBlock(reinterpret_cast<uint8_t*>(&country));
    char separator = country.thousandsSeparator[0] ? country.thousandsSeparator[0] : ',';
    std::string digits = std::to_string(value), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever a multiple of three digits remains: 1234567 gets one before
        // the 2 and the 5. The test for i > 0 keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

std::string padLeft(std::string_view text, size_t width) {
    std::string out;
    // Text already as wide as the column is kept whole, not cut.
    if (text.size() < width) out.assign(width - text.size(), ' ');
    out += text;
    return out;
}

}  // namespace kernel

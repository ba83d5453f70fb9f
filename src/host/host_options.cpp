// Host option parsing. Options are few and fixed, so one table row each names the option, whether
// it takes a value, and how it lands in the configuration.
#include "host/host_options.h"

#include "host/host_text.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "base/ascii.h"

namespace {

using Apply = bool (*)(std::string_view value, HostOptions& options);

struct HostOption {
    std::string_view name;     // without the leading "--"
    bool takesValue;
    Apply apply;
};

bool parseNumber(std::string_view text, unsigned& value) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// L:PATH, L:PATH:ro, or L: for a drive without a disk.
bool applyDrive(std::string_view value, HostOptions& options) {
    if (value.size() < 2 || value[1] != ':' || !std::isalpha(uint8_t(value[0]))) return false;
    kernel::DriveMount mount;
    mount.letter = asciiUpper(value[0]);
    if (mount.letter == 'Z') return false;   // the system drive is built in
    std::string_view path = value.substr(2);
    if (path.size() >= 3 && path.substr(path.size() - 3) == ":ro") {
        mount.readOnly = true;
        path.remove_suffix(3);
        if (path.empty()) return false;
    }
    mount.hostPath = std::string(path);
    for (auto& existing : options.config.drives) {
        if (existing.letter == mount.letter) {
            existing = mount;
            return true;
        }
    }
    options.config.drives.push_back(mount);
    return true;
}

// The name is upper-cased as SET does, so that lookups find it.
bool applySet(std::string_view value, HostOptions& options) {
    size_t equals = value.find('=');
    if (equals == 0 || equals == std::string_view::npos) return false;
    std::string entry(value);
    for (size_t i = 0; i < equals; ++i) entry[i] = char(std::toupper(uint8_t(entry[i])));
    options.config.environment.push_back(entry);
    return true;
}

// YYYY-MM-DD[THH:MM[:SS]], taken as local time without a zone.
bool applyClock(std::string_view value, HostOptions& options) {
    unsigned year, month, day, hour = 0, minute = 0, second = 0;
    if (value.size() < 10 || value[4] != '-' || value[7] != '-') return false;
    if (!parseNumber(value.substr(0, 4), year) || !parseNumber(value.substr(5, 2), month) ||
        !parseNumber(value.substr(8, 2), day))
        return false;
    std::string_view rest = value.substr(10);
    if (!rest.empty()) {
        if (rest.size() != 6 && rest.size() != 9) return false;
        if (rest[0] != 'T' || rest[3] != ':') return false;
        if (!parseNumber(rest.substr(1, 2), hour) || !parseNumber(rest.substr(4, 2), minute))
            return false;
        if (rest.size() == 9 && (rest[6] != ':' || !parseNumber(rest.substr(7, 2), second)))
            return false;
    }
    static constexpr unsigned DAYS_IN_MONTH[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > DAYS_IN_MONTH[month - 1] || hour > 23 ||
        minute > 59 || second > 59)
        return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    std::tm parts = {};
    parts.tm_year = int(year) - 1900;
    parts.tm_mon = int(month) - 1;
    parts.tm_mday = int(day);
    parts.tm_hour = int(hour);
    parts.tm_min = int(minute);
    parts.tm_sec = int(second);
    options.config.clockGiven = true;
    options.config.clockStart = int64_t(timegm(&parts));
    return true;
}

bool applyFreezeClock(std::string_view, HostOptions& options) {
    options.config.freezeClock = true;
    return true;
}

bool applyCountry(std::string_view value, HostOptions& options) {
    unsigned number;
    if (!parseNumber(value, number) || number == 0 || number > 0xFFFE) return false;
    options.config.country = uint16_t(number);
    return true;
}

bool applyCodePage(std::string_view value, HostOptions& options) {
    unsigned number;
    if (!parseNumber(value, number) || (number != 437 && number != 850)) return false;
    options.config.codePage = uint16_t(number);
    return true;
}

bool applyPrinter(std::string_view value, HostOptions& options) {
    if (value.empty()) return false;
    options.config.printerFile = std::string(value);
    return true;
}

bool applyOutput(std::string_view value, HostOptions& options) {
    if (value != "utf8" && value != "raw") return false;
    options.config.utf8Output = value == "utf8";
    return true;
}

// Megabytes of memory above 1 MB.
bool applyMemory(std::string_view value, HostOptions& options) {
    unsigned megabytes;
    if (!parseNumber(value, megabytes) || megabytes < 1 || megabytes > 1024) return false;
    options.config.extendedMegabytes = megabytes;
    return true;
}

bool applyNoDpmi(std::string_view, HostOptions& options) {
    options.config.dpmiHost = false;
    return true;
}

bool applyExitErrorLevel(std::string_view, HostOptions& options) {
    options.exitWithErrorLevel = true;
    return true;
}

bool applyHelp(std::string_view, HostOptions& options) {
    options.showHelp = true;
    return true;
}

bool applyVersion(std::string_view, HostOptions& options) {
    options.showVersion = true;
    return true;
}

constexpr HostOption HOST_OPTIONS[] = {
    {"drive", true, applyDrive},
    {"set", true, applySet},
    {"clock", true, applyClock},
    {"freeze-clock", false, applyFreezeClock},
    {"country", true, applyCountry},
    {"codepage", true, applyCodePage},
    {"printer", true, applyPrinter},
    {"memory", true, applyMemory},
    {"no-dpmi", false, applyNoDpmi},
    {"output", true, applyOutput},
    {"exit-errorlevel", false, applyExitErrorLevel},
    {"help", false, applyHelp},
    {"version", false, applyVersion},
};

std::string executablePath() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    return std::string(path, size_t(length));
}

}  // namespace

std::string parseHostOptions(int argc, char** argv, HostOptions& options) {
    int index = 1;
    for (; index < argc; ++index) {
        std::string_view word = argv[index];
        if (word.substr(0, 2) != "--") break;
        word.remove_prefix(2);
        size_t equals = word.find('=');
        std::string_view name = word.substr(0, equals);
        const HostOption* option = nullptr;
        for (const auto& candidate : HOST_OPTIONS)
            if (candidate.name == name) option = &candidate;
        if (!option || option->takesValue != (equals != std::string_view::npos))
            return "kelvash: unknown or malformed option '" + std::string(argv[index]) + "'";
        std::string_view value = equals == std::string_view::npos ? "" : word.substr(equals + 1);
        if (name == "drive" && !value.empty() && std::toupper(uint8_t(value[0])) == 'Z')
            return "kelvash: bad value in option '" + std::string(argv[index]) +
                   "': Z: is the built-in system drive (the shell and its programs); "
                   "mount the folder under another letter";
        if (!option->apply(value, options))
            return "kelvash: bad value in option '" + std::string(argv[index]) + "'";
    }
    std::string tail;
    for (; index < argc; ++index) {
        if (!tail.empty()) tail += ' ';
        tail += argv[index];
    }
    // DOS sees code-page bytes: the host's UTF-8 is turned into them here, once the code page
    // is known.
    std::string problem;
    options.showUsage = false;
    if (!utf8ToCodePage(tail, options.config.codePage, options.config.shellCommandTail, problem))
        return "kelvash: the command line cannot be given to DOS: " + problem;
    for (std::string& entry : options.config.environment) {
        std::string converted;
        if (!utf8ToCodePage(entry, options.config.codePage, converted, problem))
            return "kelvash: --set=" + entry + " cannot be given to DOS: " + problem;
        entry = converted;
    }
    options.showUsage = true;
    options.config.executablePath = executablePath();
    return {};
}

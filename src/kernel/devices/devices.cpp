// Character devices: the name table, opening a device into the handle table, and the reads
// and writes of each kind (console, null, printers into the --printer file, serial ports that
// are not there, the clock).
#include "kernel/devices/devices.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "base/host_io.h"
#include "base/ascii.h"
#include "kernel/clock/clock.h"
#include "kernel/console/console.h"
#include "kernel/devices/critical_error.h"
#include "kernel/dos_errors.h"
#include "kernel/files/host_paths.h"
#include "kernel/machine.h"

namespace kernel {
namespace {

// One row per name DOS knows; the first row of an id gives its name.
struct DeviceRecord {
    std::string_view name;
    DeviceId id;
    uint16_t information;   // 4400h word
};
constexpr DeviceRecord DEVICES[] = {
    {"CON", DeviceId::Console, 0x80D3},    {"NUL", DeviceId::Null, 0x8084},
    {"PRN", DeviceId::Printer1, 0x80C0},   {"LPT1", DeviceId::Printer1, 0x80C0},
    {"LPT2", DeviceId::Printer2, 0x80C0},  {"LPT3", DeviceId::Printer3, 0x80C0},
    {"AUX", DeviceId::Serial1, 0x80C0},    {"COM1", DeviceId::Serial1, 0x80C0},
    {"COM2", DeviceId::Serial2, 0x80C0},   {"COM3", DeviceId::Serial3, 0x80C0},
    {"COM4", DeviceId::Serial4, 0x80C0},   {"CLOCK$", DeviceId::Clock, 0x80C8},
};

const DeviceRecord& recordOf(DeviceId id) {
    for (const DeviceRecord& record : DEVICES)
        if (record.id == id) return record;
    return DEVICES[1];
}


bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != b[i]) return false;
    return true;
}

int printerFd = -1;
std::string openPrinterName;

// The --printer file, opened for appending on first use. -1 when there is none or it cannot
// be opened.
int printerFile() {
    const std::string& name = machineConfig.printerFile;
    if (name.empty()) return -1;
    if (printerFd >= 0 && openPrinterName == name) return printerFd;
    if (printerFd >= 0) close(printerFd);
    printerFd = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    openPrinterName = name;
    return printerFd;
}

bool writeAll(int fd, const uint8_t* buffer, uint16_t count) {
    noteHostChange();   // the printer's file may be one a drive shows
    return hostWriteAll(fd, buffer, count).done == count;
}

// Raises the device's critical error until the handler stops asking for a retry of
// `attempt`; Ignore counts the whole request as done.
template <typename Attempt>
uint16_t withDeviceErrors(SystemFile& file, bool write, uint16_t count, uint16_t& done,
                          Attempt attempt) {
    for (;;) {
        uint8_t code = 0;
        if (attempt(code)) return DOS_OK;
        uint16_t answer = criticalError(0, write, CRITICAL_AREA_DOS, code, &file.device);
        if (answer == CRITICAL_RETRY) continue;
        if (answer == DOS_OK) done = count;
        return answer;
    }
}

bool isPrinter(DeviceId id) {
    return id == DeviceId::Printer1 || id == DeviceId::Printer2 || id == DeviceId::Printer3;
}
bool isSerial(DeviceId id) {
    return id == DeviceId::Serial1 || id == DeviceId::Serial2 || id == DeviceId::Serial3 ||
           id == DeviceId::Serial4;
}

// CLOCK$ reads: days since 1980-01-01, minutes, hours, hundredths, seconds.
uint16_t readClock(uint8_t* buffer, uint16_t count, uint16_t& done) {
    DosDateTime now = currentDateTime();
    uint32_t days = 0;
    for (uint16_t year = 1980; year < now.year; ++year)
        days += (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 366 : 365;
    for (uint8_t month = 1; month < now.month; ++month) days += daysInMonth(now.year, month);
    days += now.day - 1u;
    const uint8_t record[6] = {uint8_t(days), uint8_t(days >> 8), now.minute, now.hour,
                               now.hundredths, now.second};
    done = count < 6 ? count : 6;
    std::memcpy(buffer, record, done);
    return DOS_OK;
}

}  // namespace

bool findDevice(const char* name, DeviceId& id) {
    std::string_view path(name);
    if (!path.empty() && path.back() == ':') path.remove_suffix(1);
    size_t cut = path.find_last_of("\\/:");
    std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    std::string_view base = last.substr(0, last.find('.'));
    for (const DeviceRecord& record : DEVICES) {
        if (sameName(base, record.name)) {
            id = record.id;
            return true;
        }
    }
    return false;
}

std::string_view deviceName(DeviceId id) { return recordOf(id).name; }

uint16_t deviceInformationWord(DeviceId id) {
    uint16_t information = recordOf(id).information;
    if (id == DeviceId::Console && keyboardInputEnded())
        information &= uint16_t(~DEVICE_INFO_EOF);
    return information;
}

void fillDeviceEntry(SystemFile& file, DeviceId id, uint8_t mode, int hostFd) {
    file = SystemFile{};
    file.kind = FileKind::Device;
    file.device = id;
    file.openMode = mode;
    file.hostFd = id == DeviceId::Console ? hostFd : -1;
    file.deviceInfo = recordOf(id).information;
    std::string_view name = deviceName(id);
    std::memcpy(file.name, name.data(), name.size());
}

uint16_t openDevice(DeviceId id, uint8_t mode, uint16_t& handle) {
    int index = allocateSystemFile();
    if (index < 0) return ERROR_TOO_MANY_OPEN_FILES;
    fillDeviceEntry(systemFiles[index], id, mode, -1);
    return bindHandle(index, handle);
}

uint16_t readDevice(SystemFile& file, uint8_t* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    switch (file.device) {
    case DeviceId::Console:
        return consoleDeviceRead(file.deviceInfo & DEVICE_INFO_RAW, buffer, count, done);
    case DeviceId::Clock:
        return readClock(buffer, count, done);
    case DeviceId::Null:
        return DOS_OK;
    default:
        break;
    }
    if (isSerial(file.device))
        return withDeviceErrors(file, false, 0, done, [](uint8_t& code) {
            code = CRITICAL_READ_FAULT;
            return false;
        });
    return DOS_OK;   // a printer has nothing to read
}

uint16_t writeDevice(SystemFile& file, const uint8_t* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    switch (file.device) {
    case DeviceId::Console:
        if (!(file.deviceInfo & DEVICE_INFO_RAW) && checkCtrlBreak(true)) return DOS_OK;
        consoleOutput(file.hostFd, buffer, count);
        done = count;
        return DOS_OK;
    case DeviceId::Null:
    case DeviceId::Clock:
        done = count;
        return DOS_OK;
    default:
        break;
    }
    if (isPrinter(file.device)) {
        return withDeviceErrors(file, true, count, done, [&](uint8_t& code) {
            int fd = file.device == DeviceId::Printer1 ? printerFile() : -1;
            code = CRITICAL_OUT_OF_PAPER;
            if (fd < 0) return false;
            code = CRITICAL_WRITE_FAULT;
            if (!writeAll(fd, buffer, count)) return false;
            done = count;
            return true;
        });
    }
    return withDeviceErrors(file, true, count, done, [](uint8_t& code) {
        code = CRITICAL_WRITE_FAULT;
        return false;
    });
}

}  // namespace kernel

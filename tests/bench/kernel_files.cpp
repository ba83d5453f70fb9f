// Benchmark: find first/next over a 10,000-file folder and open/read/close of small files
// through the kernel's file services, beside the same work done with host calls directly.
// Prints the times and their ratio.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_tools.h"
#include "kernel/dos_errors.h"
#include "kernel/files/files.h"
#include "kernel/files/handles.h"

using namespace kernel;
namespace fs = std::filesystem;

namespace {

constexpr int FILES = 10000;
constexpr int SCANS = 20;
constexpr int OPENS = 20000;

void report(const char* what, double kernelTime, double hostTime, int count, const char* unit) {
    std::printf("%-34s kernel %9.2f us/%s   host %9.2f us/%s   ratio %.2f\n", what,
                kernelTime * 1e6 / count, unit, hostTime * 1e6 / count, unit,
                kernelTime / hostTime);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/kelvash-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    char name[64];
    for (int i = 0; i < FILES; ++i) {
        std::snprintf(name, sizeof name, "/f%05d.txt", i);
        int fd = open((root + name).c_str(), O_CREAT | O_WRONLY, 0644);
        if (write(fd, "small file contents\r\n", 21) != 21) return 1;
        close(fd);
    }
    MachineConfig config;
    config.drives = {{'C', root, false}};
    if (const char* reason = bootMachine(config)) {
        std::fprintf(stderr, "%s\n", reason);
        return 1;
    }
    usleep(200000);   // let the folder's change time settle, as a listing in use would be

    // A full scan: every entry with its attributes, size and time, as DIR needs them.
    uint8_t dta[43];
    long kernelCount = 0, hostCount = 0;
    auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < SCANS; ++s)
        for (uint16_t e = findFirst("C:\\*.*", 0x16, dta); e == DOS_OK; e = findNext(dta))
            ++kernelCount;
    double kernelScan = seconds(start);
    start = std::chrono::steady_clock::now();
    for (int s = 0; s < SCANS; ++s) {
        DIR* dir = opendir(root.c_str());
        int fd = dirfd(dir);
        while (struct dirent* e = readdir(dir)) {
            struct stat st;
            if (e->d_name[0] != '.' && fstatat(fd, e->d_name, &st, 0) == 0) ++hostCount;
        }
        closedir(dir);
    }
    double hostScan = seconds(start);
    if (kernelCount != hostCount) std::printf("entry counts differ: %ld / %ld\n", kernelCount, hostCount);
    report("find first/next, 10,000 entries", kernelScan, hostScan, SCANS, "scan");

    uint8_t buffer[512];
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < OPENS; ++i) {
        std::snprintf(name, sizeof name, "C:\\F%05d.TXT", (i * 7919) % FILES);
        uint16_t handle, done;
        if (openFile(name, 0, handle) != DOS_OK) return 1;
        readHandle(handle, buffer, sizeof buffer, done);
        closeHandle(handle);
    }
    double kernelOpen = seconds(start);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < OPENS; ++i) {
        std::snprintf(name, sizeof name, "/f%05d.txt", (i * 7919) % FILES);
        int fd = open((root + name).c_str(), O_RDONLY);
        if (fd < 0) return 1;
        if (read(fd, buffer, sizeof buffer) < 0) return 1;
        close(fd);
    }
    double hostOpen = seconds(start);
    report("open/read/close of a small file", kernelOpen, hostOpen, OPENS, "file");

    fs::remove_all(root);
    return 0;
}

// The built-in system drive Z:: a read-only root holding the shell's own executable as
// COMMAND.COM and whatever small programs are registered beside it.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "kernel/files/drives.h"
#include "kernel/files/files.h"

namespace kernel {

namespace {

std::vector<SystemDriveFile> registry;

bool parseName(const char* name, ShortName& out) {
    return parseComponent(name, false, out) && !isDotEntry(out);
}

void add(SystemDriveFile file) {
    auto it = std::find_if(registry.begin(), registry.end(), [&](const SystemDriveFile& f) {
        return f.name.key() == file.name.key();
    });
    if (it != registry.end()) {
        if (it->memoryFd >= 0) close(it->memoryFd);
        *it = std::move(file);
    } else {
        registry.push_back(std::move(file));
    }
    std::sort(registry.begin(), registry.end(), [](const SystemDriveFile& a, const SystemDriveFile& b) {
        return a.name.key() < b.name.key();
    });
}

}  // namespace

void resetSystemDrive(const MachineConfig& config) {
    for (SystemDriveFile& f : registry)
        if (f.memoryFd >= 0) close(f.memoryFd);
    registry.clear();
    if (!config.executablePath.empty()) registerSystemFile("COMMAND.COM", config.executablePath.c_str());
}

const std::vector<SystemDriveFile>& systemDriveFiles() { return registry; }

const SystemDriveFile* findSystemDriveFile(const ShortName& name) {
    for (const SystemDriveFile& f : registry)
        if (f.name.key() == name.key()) return &f;
    return nullptr;
}

bool registerSystemFile(const char* name, const char* hostPath) {
    SystemDriveFile file;
    struct stat st;
    if (!parseName(name, file.name) || stat(hostPath, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    file.hostPath = hostPath;
    file.size = uint64_t(st.st_size) > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(st.st_size);
    add(std::move(file));
    return true;
}

bool registerSystemFile(const char* name, std::span<const uint8_t> bytes) {
    SystemDriveFile file;
    if (!parseName(name, file.name)) return false;
    file.bytes.assign(bytes.begin(), bytes.end());
    file.size = uint32_t(bytes.size());
    add(std::move(file));
    return true;
}

const std::string& systemFileHostPath(const SystemDriveFile& file) {
    if (!file.hostPath.empty() || file.bytes.empty()) return file.hostPath;
    char name[13];
    formatShortName(file.name, name);
    int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) return file.hostPath;
    size_t done = 0;
    while (done < file.bytes.size()) {
        ssize_t n = write(fd, file.bytes.data() + done, file.bytes.size() - done);
        if (n <= 0) {
            close(fd);
            return file.hostPath;
        }
        done += size_t(n);
    }
    file.memoryFd = fd;
    file.hostPath = "/proc/self/fd/" + std::to_string(fd);
    return file.hostPath;
}

}  // namespace kernel

// The machine the fuzz targets run inputs on: a temporary folder made once whose subfolder "c"
// is drive C:, emptied and booted afresh for every input (a boot clears the address space and
// every kernel part, so no input sees what an earlier one left).
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_watchdog.h"
#include "kernel/machine.h"

// A property an input broke: reported as a crash, so that libFuzzer keeps the input.
[[noreturn]] inline void fuzzFailure(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    __builtin_trap();
}

struct FuzzFolders {
    std::string root;   // removed at exit
    std::string c;      // drive C:, emptied before each input
    std::string d;      // drive D:, read-only, written once
};

inline FuzzFolders& fuzzFolders() {
    // Never destroyed: the exit handler that removes the folder needs it.
    static FuzzFolders& folders = *[] {
        auto* made = new FuzzFolders;
        // In memory where there is a tmpfs: a disk's inode work would cost more than the input.
        std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        pattern += "/kelvash-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        made->root = pattern;
        made->c = made->root + "/c";
        made->d = made->root + "/d";
        std::filesystem::create_directories(made->c);
        std::filesystem::create_directories(made->d);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(fuzzFolders().root, ignored);
        });
        return made;
    }();
    return folders;
}

inline void writeFuzzFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Standard input reads nothing (key waits end at once) and standard output goes nowhere:
// a screen's worth of escape sequences per input would drown the fuzzer's own report.
inline void quietStandardStreams() {
    int null = open("/dev/null", O_RDWR);
    if (null < 0) return;
    dup2(null, 0);
    dup2(null, 1);
    close(null);
}

// C: emptied and given a few files to work on; the machine booted over C: and D:.
inline void bootFuzzMachine(void (*installSystemPrograms)() = nullptr) {
    FuzzFolders& folders = fuzzFolders();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folders.c, ignored)) {
        // A symbolic link is removed as itself, never followed.
        std::filesystem::remove_all(entry.path(), ignored);
    }
    // Permissions an input may have taken away come back with the folder's removal above.
    writeFuzzFile(folders.c + "/a.txt", "one\r\ntwo\r\nthree\r\n");
    writeFuzzFile(folders.c + "/sub/b.txt", "bee\r\n");
    writeFuzzFile(folders.c + "/Long Name.text", "long\r\n");
    kernel::MachineConfig config;
    config.drives = {{'C', folders.c, false}, {'D', folders.d, true}};
    config.freezeClock = true;
    config.clockGiven = true;
    config.clockStart = 1262304000;   // 2010-01-01
    config.executablePath = "/proc/self/exe";
    config.extendedMegabytes = 1;
    config.installSystemPrograms = installSystemPrograms;
    if (const char* failure = kernel::bootMachine(config)) {
        std::fprintf(stderr, "fuzz: boot failed: %s\n", failure);
        std::abort();
    }
    armFuzzWatchdog();
}

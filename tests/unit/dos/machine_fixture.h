// A booted DOS machine for the system library's tests: drive C: on a fresh temporary folder,
// the system library's state afresh, standard input empty (key waits end at once).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dos/country_info.h"
#include "dos/dos_call.h"
#include "dos/environment.h"
#include "dos/heap.h"
#include "dos/library_state.h"
#include "dos/stream.h"
#include "kernel/machine.h"

class MachineTest : public ::testing::Test {
protected:
    std::filesystem::path root;

    void SetUp() override {
        int empty = open("/dev/null", O_RDONLY);
        if (empty >= 0) {
            dup2(empty, 0);
            close(empty);
        }
        char pattern[] = "/tmp/kelvash-dos-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        std::filesystem::create_directory(root / "c");
        kernel::MachineConfig config;
        config.drives.push_back({'C', (root / "c").string(), false});
        config.freezeClock = true;
        config.executablePath = "/proc/self/exe";
        const char* failure = kernel::bootMachine(config);
        ASSERT_EQ(failure, nullptr) << failure;
        dosLibrary = DosLibrary{};
        dosLibrary.shellInitialising = false;   // as once start-up has stored COMSPEC
        initialiseStandardStreams();
        loadCountryInfo();
    }

    void TearDown() override {
        streamFlush(standardOutput);
        streamFlush(standardError);
        kernel::shutdownMachine();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Files of drive C: by their host path below its folder.
    void writeHostFile(const std::string& path, const std::string& content) {
        std::filesystem::path file = root / "c" / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    std::string readHostFile(const std::string& path) {
        std::ifstream in(root / "c" / path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // What `action` writes on DOS handle `handle` (1 or 2), through a file on drive C:.
    template <typename Action>
    std::string captureHandle(uint16_t handle, Action action) {
        Stream* stream = handle == 1 ? standardOutput : standardError;
        streamFlush(stream);
        uint16_t saved = 0, file = 0;
        EXPECT_EQ(dosDuplicate(handle, saved), 0);
        EXPECT_EQ(dosCreate("C:\\CAPTURE.TXT", 0, file), 0);
        EXPECT_EQ(dosForceDuplicate(file, handle), 0);
        dosClose(file);
        action();
        streamFlush(stream);
        dosForceDuplicate(saved, handle);
        dosClose(saved);
        std::string text = readHostFile("capture.txt");
        dosDelete("C:\\CAPTURE.TXT");
        return text;
    }

    struct CapturedOutput {
        std::string out, err;
    };
    // What `action` writes on standard output and standard error, each through its own file.
    // The standard streams are set up afresh over the moved handles and again afterwards.
    template <typename Action>
    CapturedOutput captureOutput(Action action) {
        streamFlush(standardOutput);
        streamFlush(standardError);
        uint16_t savedOut = 0, savedErr = 0, file = 0;
        EXPECT_EQ(dosDuplicate(1, savedOut), 0);
        EXPECT_EQ(dosDuplicate(2, savedErr), 0);
        EXPECT_EQ(dosCreate("C:\\OUT.TXT", 0, file), 0);
        dosForceDuplicate(file, 1);
        dosClose(file);
        EXPECT_EQ(dosCreate("C:\\ERR.TXT", 0, file), 0);
        dosForceDuplicate(file, 2);
        dosClose(file);
        initialiseStandardStreams();
        action();
        streamFlush(standardOutput);
        streamFlush(standardError);
        dosForceDuplicate(savedOut, 1);
        dosForceDuplicate(savedErr, 2);
        dosClose(savedOut);
        dosClose(savedErr);
        initialiseStandardStreams();
        CapturedOutput output{readHostFile("out.txt"), readHostFile("err.txt")};
        dosDelete("C:\\OUT.TXT");
        dosDelete("C:\\ERR.TXT");
        return output;
    }
};

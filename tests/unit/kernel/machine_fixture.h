// A booted DOS machine for the kernel's tests: a fresh temporary folder (removed afterwards)
// whose subfolder "c" is drive C:, with this test program standing as the shell's own file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "kernel/machine.h"

class KernelMachineTest : public ::testing::Test {
protected:
    std::string root;               // the temporary folder
    std::string c;                  // drive C:'s folder, root + "/c"
    kernel::MachineConfig config;   // what boot() boots: drive C: and this program

    void SetUp() override {
        makeFolders();
        if (!HasFatalFailure()) boot();
    }
    void TearDown() override {
        kernel::shutdownMachine();
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }

    // The folders and `config` without booting, for fixtures that add to them first.
    void makeFolders() {
        char pattern[] = "/tmp/kelvash-kernel-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        c = root + "/c";
        std::filesystem::create_directories(c);
        config = {};
        config.drives = {{'C', c, false}};
        config.executablePath = "/proc/self/exe";
    }
    void boot() {
        const char* failure = kernel::bootMachine(config);
        ASSERT_EQ(failure, nullptr) << failure;
    }

    // Files of drive C: by their host name below its folder, byte for byte.
    void writeHostFile(const std::string& name, const std::string& content) {
        std::ofstream(c + "/" + name, std::ios::binary) << content;
    }
    std::string readHostFile(const std::string& name) {
        std::ifstream in(c + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The host's standard input (descriptor 0) becomes a pipe holding `input`, then its end.
    static void pipeIntoStandardInput(std::string_view input) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_EQ(write(ends[1], input.data(), input.size()), ssize_t(input.size()));
        close(ends[1]);
        dup2(ends[0], 0);
        close(ends[0]);
    }
    // Host descriptor `fd` writes into the host file `path`, emptied first.
    static void redirectIntoFile(int fd, const std::string& path) {
        int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, fd);
        close(file);
    }
};

// A booted DOS machine for the kernel's tests: a fresh temporary folder (removed afterwards)
// whose subfolder "c" is drive C:, with this test program standing as the shell's own file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
};

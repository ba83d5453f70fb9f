// A booted machine for the file commands' tests: the catalogue's own messages, a working
// folder C:\WORK for the files under test (captured output goes to files in C:\), host times
// set on entries so that listings show known dates, and the command's standard output, error
// and status taken in one call.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "catalogue_machine.h"
#include "dos/heap.h"
#include "files/file_commands.h"
#include "messages/resources.h"
#include "shell/commands.h"
#include "shell/shell_state.h"

class FileCommandTest : public ShellMachine {
protected:
    void SetUp() override {
        ShellMachine::SetUp();
        std::string blocks = builtResourceBlocks();
        ASSERT_FALSE(blocks.empty());
        writeHostFile("command.com", std::string(64, '\x90') + blocks);
        ASSERT_NE(envSetSize(0, 1024), 0);
        ASSERT_EQ(setEnvVariable("COMSPEC", "C:\\COMMAND.COM"), 0);
        freeStringsResource();
        std::filesystem::create_directory(root / "c" / "work");
    }
    void TearDown() override {
        freeStringsResource();
        MachineTest::TearDown();
    }

    struct Result {
        uint16_t status;
        std::string out, err;
    };
    // Runs a handler on a writable copy of `arguments` with both output handles in files.
    Result run(CommandHandler handler, const std::string& arguments) {
        std::string text = arguments;
        uint16_t status = 0;
        CapturedOutput output = captureOutput([&] { status = handler(text.data()); });
        return {status, output.out, output.err};
    }

    // The modification time of a host entry below C:'s folder, as local time.
    void setHostTime(const std::string& path, int year, int month, int day, int hour,
                     int minute) {
        std::tm when{};
        when.tm_year = year - 1900;
        when.tm_mon = month - 1;
        when.tm_mday = day;
        when.tm_hour = hour;
        when.tm_min = minute;
        when.tm_isdst = -1;
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = std::mktime(&when);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(utimensat(AT_FDCWD, (root / "c" / path).c_str(), times, 0), 0) << path;
    }
    void writeDatedFile(const std::string& path, const std::string& content, int year,
                        int month, int day, int hour, int minute) {
        writeHostFile(path, content);
        setHostTime(path, year, month, day, hour, minute);
    }
};

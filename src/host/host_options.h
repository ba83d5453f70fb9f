// The host command line: host options (words beginning with "--", first) become the machine
// configuration; the rest, joined by single blanks, is the shell's own command line.
#pragma once

#include <string>

#include "kernel/machine.h"

struct HostOptions {
    kernel::MachineConfig config;
    bool exitWithErrorLevel = false;   // --exit-errorlevel
    bool showHelp = false;
    bool showVersion = false;
    bool showUsage = true;             // with an error: the usage would help
};

// Parses argv. Returns an empty string, or the one-line error naming the bad option.
std::string parseHostOptions(int argc, char** argv, HostOptions& options);

// The whole program: parse, boot, run the shell, shut down. Returns the process exit code.
int runHost(int argc, char** argv);

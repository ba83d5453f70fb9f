// Fuzz target: a batch file's bytes, run with arguments: the batch reader, labels and GOTO,
// CALL, SHIFT, IF, FOR and the lines they run. The input's first line is the command line
// that starts it (its first word names the batch file), the rest is the file C:\F.BAT.
#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/batch.h"
#include "fuzz_shell_machine.h"
#include "shell/command_loop.h"
#include "shell/expand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\n');
    std::string arguments = split == std::string::npos ? "" : input.substr(0, split);
    std::string body = split == std::string::npos ? input : input.substr(split + 1);
    if (arguments.size() > 120) arguments.resize(120);
    startFuzzShell();
    writeFuzzFile(fuzzFolders().c + "/f.bat", body);
    if (setjmp(fuzzShellEnd()) == 0) {
        char line[LINE_BUFFER_SIZE] = {};
        std::string command = "F " + arguments;
        command.copy(line, LINE_BUFFER_SIZE - 2);
        commandLoop(1, line);
    }
    finishFuzzShell();
    return 0;
}

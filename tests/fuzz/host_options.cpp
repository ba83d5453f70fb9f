// Fuzz target: the host command line. The input's NUL-separated words are argv after the
// program name; what parses is booted as the machine, and the shell's own command line is
// built from the rest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_kernel_machine.h"
#include "host/host_options.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t WORD_LIMIT = 64;
    std::vector<std::string> words = {"kelvash"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < WORD_LIMIT; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += char(data[i]);
        }
    }
    if (!word.empty()) words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    HostOptions options;
    std::string error = parseHostOptions(int(words.size()), argv.data(), options);
    if (!error.empty() || options.showHelp || options.showVersion) return 0;
    // Drives go to the fuzz folders only: a host path from the input could be any folder.
    for (kernel::DriveMount& drive : options.config.drives)
        if (!drive.hostPath.empty()) drive.hostPath = fuzzFolders().c;
    options.config.printerFile.clear();
    options.config.executablePath = "/proc/self/exe";
    if (options.config.extendedMegabytes > 64) options.config.extendedMegabytes = 64;
    kernel::bootMachine(options.config);
    kernel::shutdownMachine();
    return 0;
}

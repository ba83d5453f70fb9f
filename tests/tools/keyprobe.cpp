// keyprobe: boots the DOS machine's console and prints the key codes it receives, read the
// way the shell reads them (unechoed console input; a 0 byte then the scan code gives 256 +
// scan code), one "key N" line each, until q or the end of input. For the terminal tests.
//   keyprobe [--pid-file FILE]    report keys; FILE gets the process id once the console is up
//   keyprobe --write HEX...       write the bytes given in hexadecimal to CON (handle 1)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/console/console.h"
#include "kernel/dos_errors.h"
#include "kernel/files/handles.h"
#include "kernel/machine.h"

using namespace kernel;

namespace {

void say(const char* text) {
    uint16_t done = 0;
    writeHandle(1, reinterpret_cast<const uint8_t*>(text), uint16_t(std::strlen(text)), done);
}

int readKeyCode() {
    uint8_t ch = consoleReadChar(false, false);
    if (ch == 0 && keyboardInputEnded()) return -1;
    if (ch != 0) return ch;
    return 256 + consoleReadChar(false, false);
}

}  // namespace

int main(int argc, char** argv) {
    MachineConfig config;
    config.drives = {{'C', ".", false}};
    config.executablePath = "/proc/self/exe";
    if (const char* reason = bootMachine(config)) {
        std::fprintf(stderr, "keyprobe: %s\n", reason);
        return 2;
    }
    if (argc > 1 && std::strcmp(argv[1], "--write") == 0) {
        for (int i = 2; i < argc; ++i) {
            uint8_t byte = uint8_t(std::strtoul(argv[i], nullptr, 16));
            uint16_t done = 0;
            writeHandle(1, &byte, 1, done);
        }
        say("\r\n");
        shutdownMachine();
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[1], "--pid-file") == 0) {
        if (FILE* f = std::fopen(argv[2], "w")) {
            std::fprintf(f, "%d\n", int(getpid()));
            std::fclose(f);
        }
    }
    say(screenIsTerminal() ? "ready (terminal)\r\n" : "ready\r\n");
    for (;;) {
        int key = readKeyCode();
        if (key < 0) {
            say("end of input\r\n");
            break;
        }
        char line[32];
        std::snprintf(line, sizeof line, "key %d\r\n", key);
        say(line);
        if (key == 'q') break;
    }
    shutdownMachine();
    return 0;
}

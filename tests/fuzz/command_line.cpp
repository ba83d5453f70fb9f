// Fuzz target: command lines as typed, through % expansion, aliases, redirection, pipes and
// dispatch to the internal commands and Z:'s programs. Each input line is one turn of the
// command loop; a batch file a line starts runs to its end in the same turn.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "batch/batch.h"
#include "fuzz_shell_machine.h"
#include "shell/command_loop.h"
#include "shell/expand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int LINES_PER_INPUT = 8;
    startFuzzShell();
    if (setjmp(fuzzShellEnd()) == 0) {
        size_t at = 0;
        for (int turn = 0; turn < LINES_PER_INPUT && at < size; ++turn) {
            char line[LINE_BUFFER_SIZE] = {};
            size_t length = 0;
            while (at < size && data[at] != '\n' && length < LINE_BUFFER_SIZE - 2)
                line[length++] = char(data[at++]);
            while (at < size && data[at] != '\n') ++at;   // the rest of an overlong line
            ++at;
            commandLoop(1, line);
        }
    }
    finishFuzzShell();
    return 0;
}

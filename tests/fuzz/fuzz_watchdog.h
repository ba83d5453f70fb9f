// Code an input runs in the CPU that never ends (a random handler looping, a program of
// zeros) is no finding: DOS would hang as well. A watchdog ends such code after a while of
// the input's time, as an engine fault ends a program; a hang outside the CPU (the kernel's
// or the shell's own loops) still reaches libFuzzer's time-out.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "kernel/cpu/cpu.h"

inline std::atomic<int64_t>& fuzzDeadline() {
    static std::atomic<int64_t> deadline{0};
    return deadline;
}

inline int64_t fuzzNowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Called as each input starts: its code may run for `allowedMilliseconds` in all.
inline void armFuzzWatchdog(int64_t allowedMilliseconds = 2000) {
    fuzzDeadline() = fuzzNowMilliseconds() + allowedMilliseconds;
    static bool started = [] {
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // The engine may be stopped from another thread (its own time-out does so).
                if (fuzzNowMilliseconds() > fuzzDeadline().load() && kernel::cpuDepth() > 0)
                    kernel::faultCpu("Ran past the fuzz input's time");
            }
        }).detach();
        return true;
    }();
    (void)started;
}

// What the in-process benchmarks share: a stopwatch, running a DOS program with a command tail
// on a machine the benchmark has booted, and a reading of the host's own speed.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>

#include "kernel/memory/address_space.h"
#include "kernel/process/exec.h"

// Seconds since `since`.
inline double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs `program` with `arguments` as its tail, built in the DOS block at `scratch`.
inline uint16_t execWithTail(uint16_t scratch, const char* program, const char* arguments) {
    uint8_t* tail = kernel::hostAddress(scratch, 0);
    size_t length = std::strlen(arguments);
    tail[0] = uint8_t(length);
    std::memcpy(tail + 1, arguments, length);
    tail[1 + length] = '\r';
    kernel::ExecParameters parameters;
    parameters.commandTail = {scratch, 0};
    return kernel::execProgram(program, parameters);
}

// Nanoseconds per step of a small dispatch loop of plain host code: a call through a table of
// four handlers working on a register file, as an interpreter's inner loop. The machines these
// run on have spells of seconds in which such code runs 1.2-1.5 times slower (another guest on
// the same core, as it seems); this figure, printed beside a row, tells the spells apart.
namespace host_reference {
using Step = uint32_t (*)(uint32_t*, uint32_t);
[[gnu::noinline]] inline uint32_t add(uint32_t* r, uint32_t v) {
    r[0] += v;
    r[3] ^= r[1];
    return r[2] + 1;
}
[[gnu::noinline]] inline uint32_t mul(uint32_t* r, uint32_t v) {
    r[1] = r[0] * 3 + v;
    r[5] += r[4];
    return v ^ r[1];
}
[[gnu::noinline]] inline uint32_t copy(uint32_t* r, uint32_t v) {
    std::memcpy(r + 8, r, 16);
    r[2] -= v;
    return r[9] + v;
}
[[gnu::noinline]] inline uint32_t pick(uint32_t* r, uint32_t v) {
    if (v & 1) ++r[4];
    else --r[6];
    return r[4] + r[6];
}
inline volatile uint32_t sink;   // keeps the loop's work from being optimised away
}  // namespace host_reference

inline double hostDispatchNanoseconds() {
    using namespace host_reference;
    static Step volatile table[4] = {add, mul, copy, pick};
    uint32_t registers[16] = {};
    uint32_t value = 1;
    constexpr long STEPS = 20000000;
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < STEPS; ++i) value = table[(value ^ uint32_t(i)) & 3](registers, value);
    double time = seconds(start);
    sink = value;
    return time / STEPS * 1e9;
}

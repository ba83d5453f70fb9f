// What the in-process benchmarks share: a stopwatch and running a DOS program with a command
// tail, on a machine the benchmark has booted.
#pragma once

#include <chrono>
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

// The allocation counter behind KELVASH_FAIL_ALLOCATION, read from the environment once.
#include "base/allocation_failure.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Injection {
    bool read = false;
    bool testing = false;
    unsigned long failAt = 0;   // 0: count only
    unsigned long count = 0;
};
Injection injection;

void readSetting() {
    if (injection.read) return;
    injection.read = true;
    const char* text = std::getenv("KELVASH_FAIL_ALLOCATION");
    if (text == nullptr) return;
    injection.testing = true;
    injection.failAt = std::strtoul(text, nullptr, 10);
}

}  // namespace

bool allocationFailureInjected() {
    readSetting();
    if (!injection.testing) return false;
    if (++injection.count != injection.failAt) return false;
    char note[64];
    int length = std::snprintf(note, sizeof note, "kelvash: allocation %lu failed (injected)\n",
                               injection.count);
    ssize_t ignored = write(2, note, size_t(length));
    (void)ignored;
    return true;
}

void injectAllocationFailure(unsigned long n) {
    injection.read = true;
    injection.testing = n != 0;
    injection.failAt = n;
    injection.count = 0;
}

unsigned long allocationsCounted() { return injection.count; }

bool allocationFailureTesting() {
    readSetting();
    return injection.testing;
}

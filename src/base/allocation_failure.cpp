// The allocation counter behind KELVASH_FAIL_ALLOCATION, read from the environment once.
#include "base/allocation_failure.h"

#include <unistd.h>

#include <atomic>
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

// Host allocations come from every thread, before main too.
struct HostInjection {
    std::atomic<int> state{0};   // 0: not read yet, 1: off, 2: testing
    unsigned long failAt = 0;
    bool onward = false;
    std::atomic<unsigned long> count{0};
};
HostInjection hostInjection;

void note(const char* what, unsigned long count) {
    char text[64];
    int length = std::snprintf(text, sizeof text, "kelvash: %sallocation %lu failed (injected)\n",
                               what, count);
    ssize_t ignored = write(2, text, size_t(length));
    (void)ignored;
}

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
    note("", injection.count);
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

bool hostAllocationFailureInjected() {
    int state = hostInjection.state.load(std::memory_order_relaxed);
    if (state == 0) {
        // getenv allocates nothing, so this is safe from inside operator new.
        const char* text = std::getenv("KELVASH_FAIL_HOST_ALLOCATION");
        char* end = nullptr;
        if (text != nullptr) {
            hostInjection.failAt = std::strtoul(text, &end, 10);
            hostInjection.onward = *end == '+';
        }
        state = text != nullptr && hostInjection.failAt != 0 ? 2 : 1;
        hostInjection.state.store(state, std::memory_order_relaxed);
    }
    if (state != 2) return false;
    unsigned long count = hostInjection.count.fetch_add(1, std::memory_order_relaxed) + 1;
    if (count < hostInjection.failAt || (count > hostInjection.failAt && !hostInjection.onward))
        return false;
    if (count == hostInjection.failAt) note("host ", count);
    return true;
}

void injectHostAllocationFailure(unsigned long n, bool onward) {
    hostInjection.failAt = n;
    hostInjection.onward = onward;
    hostInjection.count.store(0, std::memory_order_relaxed);
    hostInjection.state.store(n != 0 ? 2 : 1, std::memory_order_relaxed);
}

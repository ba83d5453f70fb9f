// IRQ 0 and the interrupt controller in front of it. A thread of its own sleeps until counter
// 0's next period ends and counts the interrupt as due (waking a CPU asleep in HLT); the CPU
// takes it when the program has interrupts on and the controller lets it through (mask at 21h, in service until
// an end of interrupt at 20h). The initialisation words move the vector base as programs do.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/background_thread.h"
#include "kernel/cpu/timer.h"

namespace kernel {

namespace {

// Interrupts missed while the CPU was busy elsewhere (a blocking service, the host's
// scheduler) are made up, up to a second's worth; a masked IRQ keeps at most one waiting.
constexpr uint64_t CATCH_UP_LIMIT = 18;
constexpr int64_t SHORTEST_PERIOD = 50000;   // 20 kHz: faster counts are raised at this rate

std::atomic<uint64_t> raisedCount{0};   // IRQ 0s due since boot (the timer's thread)
uint64_t takenCount = 0;                // and taken by the CPU
std::atomic<uint64_t> scheduleGeneration{0};

// Never destroyed: the timer's thread may still wait on them while the process exits (a
// condition variable destroyed under a waiter blocks the exit for ever).
std::mutex& timerMutex = *new std::mutex;
std::condition_variable& timerChanged = *new std::condition_variable;   // a new schedule (to the thread), an IRQ (to HLT)

void (*wakeCpu)() = nullptr;
std::atomic<bool> threadRunning{false};

struct Controller {
    uint8_t mask = 0;
    uint8_t inService = 0;
    uint8_t vectorBase = 0x08;
    bool readInService = false;   // OCW3 chose the in-service register for reads of port 20h
    uint8_t initStep = 0;         // initialisation words still to come: 2 base, 3 cascade, 4 mode
    bool expectCascade = false, expectMode = false;
};
Controller master;
Controller slave = {0, 0, 0x70, false, 0, false, false};

// Set once the thread runs its own code: a fork (a secondary shell) must not come while the
// new thread is still being set up, which can hold the allocator's locks in the copy for good.
std::atomic<bool> threadStarted{false};

void* runTimer(void*) {
    threadStarted = true;
    uint64_t generation = ~0ull;
    int64_t raisedInSchedule = 0;
    std::unique_lock<std::mutex> lock(timerMutex);
    for (;;) {
        TimerSchedule s = timerSchedule();
        int64_t period = std::max(s.period, SHORTEST_PERIOD);
        int64_t now = monotonicNanoseconds();
        int64_t elapsed = now - s.loaded;
        int64_t due = elapsed < 0 ? 0 : s.once ? (elapsed >= period ? 1 : 0) : elapsed / period;
        uint64_t current = scheduleGeneration.load();
        if (current != generation) {   // reprogrammed: count from its load on
            generation = current;
            raisedInSchedule = due;
        }
        if (due > raisedInSchedule) {
            raisedCount += uint64_t(due - raisedInSchedule);
            raisedInSchedule = due;
            timerChanged.notify_all();
            if (wakeCpu) wakeCpu();
        }
        int64_t next = s.once ? (due ? now + 1000000000 : s.loaded + period)
                              : s.loaded + (due + 1) * period;
        timerChanged.wait_for(lock, std::chrono::nanoseconds(std::max<int64_t>(next - now, 0)));
    }
}

// Without a thread (the host refused it) the timer raises no interrupts.
void startThread() {
    if (threadRunning.exchange(true)) return;
    threadStarted = false;
    if (!startBackgroundThread(runTimer, nullptr)) threadStarted = true;
}

// Before a fork: the thread must be past its setting up (waiting for that at its start would
// cost a short program's run a scheduling delay).
void awaitThreadStart() {
    if (!threadRunning) return;
    while (!threadStarted) std::this_thread::yield();
}

// A forked copy of the machine has no timer thread; it starts its own.
void restartInChild() {
    if (!threadRunning) return;
    new (&timerMutex) std::mutex;
    new (&timerChanged) std::condition_variable;
    threadRunning = false;
    startThread();
}

// Port 20h reads the request register unless OCW3 chose the in-service one.
uint8_t controllerIn(Controller& c, bool command) {
    if (!command) return c.mask;
    if (c.readInService) return c.inService;
    return &c == &master && raisedCount.load() > takenCount ? 1 : 0;
}

void controllerOut(Controller& c, bool command, uint8_t value) {
    if (command) {
        if (value & 0x10) {   // initialisation word 1
            c.initStep = 2;
            c.expectCascade = !(value & 0x02);
            c.expectMode = value & 0x01;
            c.mask = 0;
            c.inService = 0;
            return;
        }
        if (value & 0x08) {   // operation word 3: which register port 20h reads
            if (value & 0x02) c.readInService = value & 0x01;
            return;
        }
        if ((value & 0xE0) == 0x20) c.inService &= uint8_t(c.inService - 1);   // non-specific EOI
        else if ((value & 0xE0) == 0x60) c.inService &= uint8_t(~(1 << (value & 7)));   // specific
        return;
    }
    switch (c.initStep) {
    case 2:
        c.vectorBase = value & 0xF8;
        c.initStep = c.expectCascade ? 3 : c.expectMode ? 4 : 0;
        return;
    case 3:
        c.initStep = c.expectMode ? 4 : 0;
        return;
    case 4:
        c.initStep = 0;
        return;
    default:
        c.mask = value;
        return;
    }
}

}  // namespace

uint8_t picPortIn(uint16_t port) {
    Controller& c = port >= 0xA0 ? slave : master;
    return controllerIn(c, !(port & 1));
}

void picPortOut(uint16_t port, uint8_t value) {
    Controller& c = port >= 0xA0 ? slave : master;
    controllerOut(c, !(port & 1), value);
}

bool timerInterruptWaiting() {
    uint64_t raised = raisedCount.load();
    uint64_t limit = (master.mask & 1) ? 1 : CATCH_UP_LIMIT;
    if (raised - takenCount > limit) takenCount = raised - limit;
    return raised > takenCount && !(master.mask & 1) && !(master.inService & 1);
}

uint8_t acceptTimerInterrupt() {
    ++takenCount;
    master.inService |= 1;
    return master.vectorBase;
}

void waitForTimerInterrupt() {
    std::unique_lock<std::mutex> lock(timerMutex);
    uint64_t seen = raisedCount.load();
    timerChanged.wait_for(lock, std::chrono::milliseconds(10),
                          [seen] { return raisedCount.load() != seen; });
}

void clearTimerInService() { master.inService = 0; }

void startTimerInterrupts(void (*wake)()) {
    wakeCpu = wake;
    static bool atForkRegistered = false;
    if (!atForkRegistered) {
        atForkRegistered = true;
        pthread_atfork(awaitThreadStart, nullptr, restartInChild);
    }
}

void startTimerThread() { startThread(); }

void timerScheduleChanged() {
    ++scheduleGeneration;
    if (threadRunning) timerChanged.notify_all();
}

}  // namespace kernel

// The machine's timer hardware as programs program it: the interval timer (8254, ports
// 40h-43h and the gate and output bits of port 61h), the interrupt controller (ports 20h/21h,
// A0h/A1h) and IRQ 0, raised in step with the host's monotonic clock. Kernel-internal.
#pragma once

#include <cstdint>

namespace kernel {

constexpr uint32_t PIT_HZ = 1193182;

// Interval timer ports (pit.cpp): 40h-42h counters, 43h control, 61h system control.
uint8_t pitPortIn(uint16_t port);
void pitPortOut(uint16_t port, uint8_t value);
// Counter 0 as IRQ 0 follows it: the time its count was loaded (monotonic nanoseconds), its
// period in nanoseconds, and whether it fires once (mode 0) rather than periodically.
struct TimerSchedule {
    int64_t loaded = 0;
    int64_t period = 0;
    bool once = false;
};
TimerSchedule timerSchedule();
// Boot: counters as the BIOS leaves them (counter 0 at 18.2 Hz square wave).
void resetPit();

// Interrupt controller ports (timer.cpp).
uint8_t picPortIn(uint16_t port);
void picPortOut(uint16_t port, uint8_t value);

// IRQ 0 waiting and let through by the controller (not masked, not in service).
bool timerInterruptWaiting();
// Takes it: in service until the program's end of interrupt. Returns the vector to raise.
uint8_t acceptTimerInterrupt();
// Sleeps until IRQ 0 is waiting, a signal arrives, or a short while has passed (HLT).
void waitForTimerInterrupt();
// A program ended inside its timer handler must not stop the timer for the next one.
void clearTimerInService();
// Prepares IRQ 0; `wake` is called from the timer's own thread when one becomes due. The
// thread itself starts with startTimerThread (a second call does nothing).
void startTimerInterrupts(void (*wake)());
void startTimerThread();
// Counter 0 was reprogrammed: the timer's thread takes the new schedule.
void timerScheduleChanged();

int64_t monotonicNanoseconds();

}  // namespace kernel
